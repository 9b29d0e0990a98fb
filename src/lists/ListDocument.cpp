/*
 * Holds the editor's state in TListDocument and the free functions that read and write list files
 * for it. Opening is split in two: ReadListFile does the file work and returns an OpenedList, and
 * TakeOpened applies it only when it carries no error. Saving runs the other way: Save and SaveAs
 * name the document at once and return the path and bytes, which WriteListFile then writes.
 * SavedListNote builds the status line from what each channel loaded.
 */
#include "lists/ListDocument.h"

#include "lists/FileError.h"
#include "lists/FileNames.h"

#include <QStringList>

namespace tessora {

namespace {

const QStringList kWeekdayLabels = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

QString ExtensionOf(EditorTab tab) { return tab == EditorTab::Day ? ".lst" : ".lsm"; }

// Giving the record size tells the user why the length counts as damage.
QString DamageText(qsizetype size) {
    return QString("文件已损坏：%1 字节不是整数条记录（每条 %2 字节）").arg(size).arg(PlayItemLayout::Size);
}

}  // namespace

QString DayLabel(PeriodKind kind, qsizetype index) {
    // Only indexes within the kind's days get a day label; any other, negative included, falls
    // through to the line label.
    if (index >= 0 && index < LineCountOf(kind)) {
        switch (kind) {
        case PeriodKind::Week: return kWeekdayLabels.at(index);
        case PeriodKind::Month: return QString("%1号").arg(index + 1);
        case PeriodKind::Year: return QString("第%1天").arg(index + 1);
        }
    }
    return QString("第%1行").arg(index + 1);
}

QString SavedFileName(EditorTab tab, const QString& name) { return WithExtension(name, ExtensionOf(tab)); }

OpenedList ReadDayListFile(const QString& path) {
    OpenedList opened{path, EditorTab::Day, {}, {}, {}};
    try {
        const QByteArray contents = ReadWholeFile(path);
        // The size check comes before loading, so a damaged file yields an error and an empty
        // list, never part of one.
        if (contents.size() % static_cast<qsizetype>(PlayItemLayout::Size) != 0)
            opened.Error = DamageText(contents.size());
        else
            opened.DayList.LoadFromBytes(contents);
    } catch (const EFileError& e) {
        opened.Error = e.Message;
    }
    return opened;
}

std::optional<OpenedList> ReadListFile(const QString& path) {
    const QString extension = LowerExtension(path);
    // The extension is compared lowercased, so ".LST" is read as a day list.
    if (extension == ".lst") return ReadDayListFile(path);
    if (extension != ".lsm") return std::nullopt;
    OpenedList opened{path, EditorTab::Periodic, {}, {}, {}};
    try {
        opened.Lines = ReadPeriodicList(path);
    } catch (const EFileError& e) {
        opened.Error = e.Message;
    }
    return opened;
}

QString WriteListFile(const ListFileToWrite& file) {
    try {
        WriteFileAtomically(file.Path, file.Contents);
        return {};
    } catch (const EFileError& e) {
        return e.Message;
    }
}

void TListDocument::Show() {
    // Clears the day list and the name, then rebuilds empty days for the kind kept in Kind.
    NewDayList();
    ChangeKind(Kind);
}

void TListDocument::Close() {
    EditedDayList.Clear();
    EditedPeriodicList.clear();
}

void TListDocument::NewDayList() {
    EditedDayList.Clear();
    CurrentFileName.clear();
    NamedTab.reset();
}

void TListDocument::NewPeriodicList() {
    NewDayList();
    ChangeKind(Kind);
}

void TListDocument::ChangeKind(PeriodKind kind) {
    Kind = kind;
    // A fresh list of empty lines, one for each day of the kind.
    EditedPeriodicList = PeriodicList(LineCountOf(kind));
}

bool TListDocument::TakeOpened(const OpenedList& opened) {
    if (!opened.Error.isEmpty()) return false;
    CurrentFileName = opened.Path;
    NamedTab = opened.Tab;
    if (opened.Tab == EditorTab::Day) {
        EditedDayList = opened.DayList;
    } else {
        // A file with more lines than any kind holds keeps the kind now shown.
        Kind = KindFromLineCount(opened.Lines.size(), Kind);
        EditedPeriodicList = opened.Lines;
    }
    return true;
}

std::optional<QString> TListDocument::SelectedLine() const {
    // Guards against a SelectedDay left over from a longer list.
    if (!IsDay(SelectedDay)) return std::nullopt;
    return EditedPeriodicList.at(SelectedDay);
}

bool TListDocument::AssignSelectedDay(const QString& dayListPath) {
    if (!IsDay(SelectedDay)) return false;
    EditedPeriodicList[SelectedDay] = dayListPath;
    return true;
}

bool TListDocument::ClearSelectedDay() { return AssignSelectedDay(QString()); }

bool TListDocument::UsesCalendar() const { return Kind == PeriodKind::Year && EditedPeriodicList.size() <= kYearLines; }

ListFileToWrite TListDocument::Contents(EditorTab tab, const QString& path) const {
    return {path, tab == EditorTab::Day ? EditedDayList.ToBytes() : SerializePeriodicList(EditedPeriodicList)};
}

ListFileToWrite TListDocument::Save(EditorTab tab, const QString& name) {
    const QString path = SavedFileName(tab, name);
    // A day list keeps the name as given, so the next Save appends ".lst" again and reaches the
    // same file: "morning" writes "morning.lst" and the name stays "morning".
    CurrentFileName = tab == EditorTab::Day ? name : path;
    NamedTab = tab;
    return Contents(tab, path);
}

ListFileToWrite TListDocument::SaveAs(EditorTab tab, const QString& name) {
    CurrentFileName = SavedFileName(tab, name);
    NamedTab = tab;
    return Contents(tab, CurrentFileName);
}

QString SavedListNote(const QString& savedPath, const std::vector<ChannelListUse>& channels) {
    QStringList direct, throughPeriodic;
    for (const ChannelListUse& channel : channels) {
        // A channel on a periodic list holds today's day list too, but takes it from the lines.
        const bool periodic = !channel.PeriodicListFile.isEmpty();
        // For a channel with a periodic list, only the periodic file counts as direct use, and
        // only its lines can tie it to a saved day list.
        if (periodic ? channel.PeriodicListFile == savedPath : channel.DayListFile == savedPath)
            direct << channel.Title;
        else if (periodic && channel.PeriodicLines.contains(savedPath))
            throughPeriodic << channel.Title;
    }
    QString note = QString("已保存：%1").arg(savedPath);
    // Each group adds its own sentence; a file that no channel uses gives just the saved path.
    if (!direct.isEmpty())
        note += QString("。音源 %1 使用此文件，在下次选择列表或启动时读取新内容").arg(direct.join("、"));
    if (!throughPeriodic.isEmpty())
        note += QString("。音源 %1 的周期列表含此日列表，在换日读取它时使用新内容").arg(throughPeriodic.join("、"));
    return note;
}

}  // namespace tessora
