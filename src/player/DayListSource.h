#pragma once
// Where a player's day lists come from: read off the GUI thread, with the memory of the list that
// failed. A list that could not be read is tried again only once it changes on disk (its stamp), so
// that a list on a share that is not there yet costs nothing twice a second; a file system that
// does not answer within its patience fails the tick with kNoAnswer, and the read that hangs is
// not started again until it has answered.

#include "player/FileQuery.h"
#include "lists/PlayList.h"
#include "lists/FileStamp.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessora {

// The failure of a tick whose file system did not answer in time.
extern const QString kNoAnswer;

class TDayListSource {
public:
    // `context` owns the source; `told` runs on its thread when an answer came, or a read became
    // late, after the tick that asked.
    TDayListSource(QObject* context, std::function<void()> told);
    void SetRunner(OffGuiRunner& runner);

    // The list at `path`. Raises EFileError when it cannot be read (an unchanged failed list with
    // the reason it failed with; a file system that is late with kNoAnswer), and EAnswerPending
    // while its read is under way within its patience.
    TPlayList Load(const QString& path);
    // Whether the file is there; false until its file system has answered.
    bool Exists(const QString& path);

    // The list whose last load failed (or has not answered), to be asked again; empty when none.
    QString FailedPath() const { return failed_ ? failed_->path : QString(); }
    // A list applied by hand replaces whatever failed before it.
    void Forget() { failed_.reset(); }

private:
    struct Read {
        std::optional<TFileStamp> stamp;  // none: the file system did not answer
        std::optional<TPlayList> list;
        QString error;
    };
    struct Failed {
        QString path;
        std::optional<TFileStamp> stamp;  // none: not known, read it again
        QString message;
    };

    TFileQuery<Read> reads_;
    TFileQuery<bool> exists_;
    std::optional<Failed> failed_;
};

}  // namespace tessora
