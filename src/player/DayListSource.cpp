/*
 * Loads day lists and checks that files exist through two TFileQuery caches keyed by path, so the
 * tick never waits on the disk. Load remembers one failed path with its stamp and message. The
 * off-thread read compares the stamp again and, for an unchanged file, returns the remembered
 * message without parsing.
 */
#include "player/DayListSource.h"

#include "lists/CurrentItem.h"
#include "lists/FileError.h"

#include <utility>

namespace tessora {

const QString kNoAnswer = QStringLiteral("The file system did not answer within %1 ms; asked again at the next tick.")
                              .arg(kFilePatience.count());

TDayListSource::TDayListSource(QObject* context, std::function<void()> told)
    : reads_(context, told), exists_(context, told) {}

void TDayListSource::SetRunner(OffGuiRunner& runner) {
    reads_.SetRunner(runner);
    exists_.SetRunner(runner);
}

TPlayList TDayListSource::Load(const QString& path) {
    // A list that failed as it is now is not read again: the same reason is given at once.
    std::optional<TFileStamp> failedStamp;
    QString failedMessage;
    // Only a failure with a known stamp is reused; one that never answered has no stamp and is
    // read again.
    if (failed_ && failed_->path == path && failed_->stamp) {
        failedStamp = failed_->stamp;
        failedMessage = failed_->message;
    }
    std::optional<Read> read = reads_.Ask(path, [path, failedStamp, failedMessage] {
        Read r;
        r.stamp = TFileStamp::Of(path);
        if (failedStamp == r.stamp) {
            r.error = failedMessage;
            return r;
        }
        try {
            TPlayList list;
            list.LoadFromFile(path);
            r.list = std::move(list);
        } catch (const EFileError& e) {
            r.error = e.Message;
        }
        return r;
    });
    if (!read) {
        // Remembered so that a channel's own list is asked again at the next tick.
        if (!failed_ || failed_->path != path) failed_ = Failed{path, std::nullopt, kNoAnswer};
        // Within kFilePatience the tick is only put off; once the read is late, the tick fails
        // with kNoAnswer.
        if (reads_.Late(path)) throw EFileError(path, kNoAnswer);
        throw EAnswerPending{};
    }
    if (!read->list) {
        failed_ = Failed{path, read->stamp, read->error};
        throw EFileError(path, read->error);
    }
    failed_.reset();
    return std::move(*read->list);
}

bool TDayListSource::Exists(const QString& path) {
    // Reads as absent while the question has no answer yet.
    return exists_.Ask(path, [path] { return FileExistsOnDisk(path); }).value_or(false);
}

}  // namespace tessora
