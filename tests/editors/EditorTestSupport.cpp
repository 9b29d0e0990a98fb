/*
 * Builds dialog callbacks that answer from FakeDialogs' queues and log what they were asked. Also
 * writes a WAV whose sample level encodes its playback position, and maps a level back to that
 * position. WriteLevelWav uses LevelOfBlock for each 100 ms block, and tests decode captured
 * samples with BlockOfLevel, so the two functions must stay inverse. WaitUntil keeps queued events
 * running while asynchronous work such as a file open or a save finishes.
 */
#include "EditorTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cmath>

namespace tessora::test {

// Every callback captures this, so the FakeDialogs must outlive the returned EditorDialogs. An
// empty file or folder queue answers an empty string, and an empty yes/no queue answers true.
EditorDialogs FakeDialogs::Dialogs() {
    EditorDialogs dialogs;
    dialogs.warnAndWait = [this](QWidget*, const QString& text) { messages << text; };
    // One factory serves both the open and the save dialog; they differ only in the kind word
    // logged first in asked.
    const auto file = [this](const QString& kind) {
        return [this, kind](QWidget*, const QString& title, const QString& folder, const QString& filter) {
            asked << QString("%1 %2 %3 %4").arg(kind, title, folder, filter);
            // whileUp runs before the answer is taken, so a test can act while a dialog would
            // still be up.
            if (whileUp) whileUp();
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
    };
    dialogs.chooseOpenFile = file("open");
    dialogs.chooseSaveFile = file("save");
    dialogs.chooseFolder = [this](QWidget*, const QString&) {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    };
    dialogs.askYesNo = [this](QWidget*, const QString& text) {
        questions << text;
        return yesNoAnswers.isEmpty() ? true : yesNoAnswers.takeFirst();
    };
    return dialogs;
}

namespace {

// Appends the first size bytes of value's memory, which on a little-endian host are its low bytes,
// as the WAV fields need.
void Put(QByteArray& bytes, uint32_t value, int size) { bytes.append(reinterpret_cast<const char*>(&value), size); }

constexpr uint32_t kRate = 8000;
constexpr int kBaseLevel = 1000;
constexpr int kLevelStep = 10;

}  // namespace

// Block 0 is level 1000 and block 1200 (two minutes in) is 13000. A 200500 ms file ends in block
// 2004, level 21040, well within int16_t.
int16_t LevelOfBlock(uint32_t block) { return static_cast<int16_t>(kBaseLevel + kLevelStep * block); }

int64_t BlockOfLevel(int16_t level) {
    // Levels below 995, halfway between silence and block 0, count as silence. Above that,
    // rounding to the nearest step absorbs small errors: 1004 gives block 0 and 1016 gives block
    // 2.
    if (level < kBaseLevel - kLevelStep / 2) return -1;
    return std::lround(double(level - kBaseLevel) / kLevelStep);
}

QString WriteLevelWav(const QString& path, uint32_t ms) {
    // The product is taken in 64 bits so long durations do not overflow; 200500 ms gives 1,604,000
    // frames.
    const uint32_t frames = static_cast<uint32_t>(uint64_t(ms) * kRate / 1000);
    QByteArray data;
    data.reserve(frames * 2);
    // kRate / 10 is 800 frames, one 100 ms block, so every sample of a block holds the same level.
    for (uint32_t frame = 0; frame < frames; ++frame) Put(data, uint16_t(LevelOfBlock(frame / (kRate / 10))), 2);
    QByteArray file("RIFF");
    // The RIFF size counts all bytes after this field: 36 for the WAVE tag, the fmt chunk header
    // and body, and the data chunk header, plus the samples.
    Put(file, 36 + uint32_t(data.size()), 4);
    file.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: PCM format 1, one channel, 8000 Hz, byte rate 16000, block align
    // 2 and 16 bits per sample.
    Put(file, 16, 4);
    Put(file, 1, 2);
    Put(file, 1, 2);
    Put(file, kRate, 4);
    Put(file, kRate * 2, 4);
    Put(file, 2, 2);
    Put(file, 16, 2);
    file.append("data");
    Put(file, uint32_t(data.size()), 4);
    file.append(data);
    QFile out(path);
    // A failed or short write aborts the run, so no test ever reads a truncated fixture.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Each pass handles events for up to 20 ms, then sleeps 5 ms so that work on other threads can
    // progress.
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // done() is checked once more after the loop, so a condition met right at the deadline still
    // counts.
    return done();
}

}  // namespace tessora::test
