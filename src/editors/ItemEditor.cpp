/*
 * Implements the item editor dialog. The constructor builds three tabs (file, folder, device), the
 * time and text fields and the buttons. FormShow copies WorkItem into the tab its kind selects and
 * hides the other tabs. 确定 parses the times, stores the visible tab's fields and checks the item
 * before accepting. The file preview runs on a private mixer and channel. Choosing a file starts
 * an asynchronous open; while it runs, opening_ disables OK, the file chooser and play, and
 * Preview drops commands. Timer1 moves the progress bar once a second while playing. Every message
 * goes through the injected EditorDialogs.
 */
#include "editors/ItemEditor.h"

#include "lists/DateTimeValue.h"
#include "lists/ItemCheck.h"
#include "audio/SoundMixerChannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessora {

namespace {

// Qt filter syntax: ";;" separates the audio choice from the catch-all.
const QString kAudioFilter = QStringLiteral("音频文件 (*.mp3 *.wav *.midi *.mid *.asf *.wma);;所有文件 (*)");
const QString kFileInvalid = QStringLiteral("文件无效");
// The volume bar runs 0..10000 and a volume is the bar value minus this, so the bar covers
// -10000..0; bar 7500 gives volume -2500.
constexpr int kVolumeBarOffset = 10000;

QLineEdit* TimeField() {
    auto* field = new QLineEdit;
    // hh:mm:ss with an optional first hour digit; blanks are spaces.
    field->setInputMask("09:99:99; ");
    // A new item starts at midnight; in EditMode FormShow overwrites this with the stored time.
    field->setText("00:00:00");
    field->setMaximumWidth(90);
    return field;
}

QLineEdit* PathField() {
    auto* field = new QLineEdit;
    // Read-only, so the path changes only through the ... button, FormShow's fill or
    // OpenFinished's clear, each of which reaches FileEditorChange through textChanged.
    field->setReadOnly(true);
    return field;
}

}  // namespace

TfrmItemEditor::TfrmItemEditor(const SystemSettings& settings, EditorDialogs dialogs, KeepPreviewVolume keepPreviewVolume,
                               QWidget* parent)
    : QDialog(parent), settings_(settings), dialogs_(std::move(dialogs)), keepPreviewVolume_(std::move(keepPreviewVolume)) {
    setWindowTitle("项目编辑");
    // Every way out except SkinButton1Click's accept leaves this true, so Escape and the title-bar
    // close read as a cancel.
    Cancelled = true;
    previewMixer_ = std::make_unique<TSoundMixer>();
    previewMixer_->SetDeviceIndex(settings_.PreviewDeviceID);
    previewMixer_->CloseDevice();
    previewChannel_ = std::make_unique<TSoundMixerChannel>(previewMixer_.get());
    // When playback ends, OnEndPlay stops the timer and returns the bar to 0.
    previewChannel_->OnEnd = [this](TSoundMixerChannel*) { OnEndPlay(); };

    ItemPage = new QTabWidget;
    // All three tabs are built here; FormShow later hides all but the one matching WorkItem.Kind.
    ItemPage->setTabPosition(QTabWidget::South);
    tab1 = BuildFileTab();
    tab2 = BuildFolderTab();
    tab3 = BuildDeviceTab();
    ItemPage->addTab(tab1, "文件");
    ItemPage->addTab(tab2, "目录");
    ItemPage->addTab(tab3, "外部设备");

    TimeStart = TimeField();
    TimeEnd = TimeField();
    txtMemo = new QLineEdit;
    TxtTitle1 = new QLineEdit;
    auto* fields = new QFormLayout;
    auto* times = new QHBoxLayout;
    times->addWidget(TimeStart);
    times->addWidget(new QLabel("结束时间"));
    times->addWidget(TimeEnd);
    times->addStretch();
    fields->addRow("开始时间", times);
    fields->addRow("节目名称", TxtTitle1);
    fields->addRow("备注", txtMemo);

    OkButton = new QPushButton("确定");
    CancelButton = new QPushButton("取消");
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TfrmItemEditor::SkinButton1Click);
    connect(CancelButton, &QPushButton::clicked, this, &TfrmItemEditor::SkinButton2Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ItemPage);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Runs from construction. tPlayClick restarts it; done, FileEditorChange and OnEndPlay stop
    // it. Timer1Timer does nothing unless the channel is playing.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmItemEditor::Timer1Timer);
    Timer1->start();
    resize(560, sizeHint().height());
}

TfrmItemEditor::~TfrmItemEditor() {
    // Before the fields its open's answer would touch: a pending open is abandoned, and its thread
    // (perhaps stuck on a share) is left to finish alone.
    previewChannel_.reset();
}

QWidget* TfrmItemEditor::BuildFileTab() {
    auto* tab = new QWidget;
    FileEditor = PathField();
    FileButton = new QToolButton;
    FileButton->setText("...");
    connect(FileButton, &QToolButton::clicked, this, &TfrmItemEditor::ChooseFile);
    // This fires on every setText, including FormShow's fill, which is why filling_ exists.
    connect(FileEditor, &QLineEdit::textChanged, this, &TfrmItemEditor::FileEditorChange);
    chkLoop = new QCheckBox("循环播放");
    tPlay = new QPushButton("试听");
    tStop = new QPushButton("停止");
    connect(tPlay, &QPushButton::clicked, this, &TfrmItemEditor::tPlayClick);
    connect(tStop, &QPushButton::clicked, this, &TfrmItemEditor::tStopClick);
    tProgress = new QSlider(Qt::Horizontal);
    tProgress->setRange(0, 100);
    // A placeholder range until tPlayClick sets it to the opened file's Length.
    tProgress->setValue(50);
    // Pressing pauses the preview; releasing seeks to the bar's value and plays.
    connect(tProgress, &QSlider::sliderPressed, this, &TfrmItemEditor::tProgressMouseDown);
    connect(tProgress, &QSlider::sliderReleased, this, &TfrmItemEditor::tProgressMouseUp);
    tVolume = new QSlider(Qt::Horizontal);
    tVolume->setRange(0, 10000);
    tVolume->setMaximumWidth(120);
    tVolume->setToolTip("音量");
    connect(tVolume, &QSlider::valueChanged, this, &TfrmItemEditor::tVolumeChange);

    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel("文件"));
    path->addWidget(FileEditor);
    path->addWidget(FileButton);
    auto* preview = new QHBoxLayout;
    preview->addWidget(tPlay);
    preview->addWidget(tStop);
    preview->addWidget(tProgress, 1);
    preview->addWidget(new QLabel("音量"));
    preview->addWidget(tVolume);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(path);
    layout->addWidget(chkLoop);
    layout->addLayout(preview);
    layout->addStretch();
    return tab;
}

QWidget* TfrmItemEditor::BuildFolderTab() {
    auto* tab = new QWidget;
    FolderEditor = PathField();
    FolderButton = new QToolButton;
    FolderButton->setText("...");
    connect(FolderButton, &QToolButton::clicked, this, &TfrmItemEditor::ChooseFolder);
    PlaySequence = new QComboBox;
    // The index is stored as PlayOrder: 0 is 顺序, 1 is 随机.
    PlaySequence->addItems({"顺序", "随机"});
    chkLoop1 = new QCheckBox("循环播放");
    auto* path = new QHBoxLayout;
    path->addWidget(FolderEditor);
    path->addWidget(FolderButton);
    auto* layout = new QFormLayout(tab);
    layout->addRow("目录", path);
    layout->addRow("播放方式", PlaySequence);
    layout->addRow(QString(), chkLoop1);
    return tab;
}

QWidget* TfrmItemEditor::BuildDeviceTab() {
    auto* tab = new QWidget;
    cboDEvice = new QComboBox;
    cboDEvice->addItems(kDeviceNames);
    auto* layout = new QFormLayout(tab);
    layout->addRow("设备", cboDEvice);
    return tab;
}

void TfrmItemEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs once per dialog object, on the first show. Callers must set WorkItem and
    // EditMode before exec.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmItemEditor::ShowOnlyTab(QWidget* tab) {
    // After this the chosen tab is the only visible one, and StoreKindFields reads whichever tab
    // is current.
    for (int i = 0; i < ItemPage->count(); ++i) ItemPage->setTabVisible(i, ItemPage->widget(i) == tab);
    ItemPage->setCurrentWidget(tab);
}

void TfrmItemEditor::FormShow() {
    // While this is true, the FileEditor setText below makes FileEditorChange capture setEndTime =
    // false. The flag is captured at that moment, so clearing filling_ later does not affect the
    // open already started.
    filling_ = true;
    switch (WorkItem.Kind) {
    case KindFolder:
        FolderEditor->setText(WorkItem.Source);
        chkLoop1->setChecked(WorkItem.Loop);
        // Any PlayOrder other than 0 shows as 随机.
        PlaySequence->setCurrentIndex(WorkItem.PlayOrder == 0 ? 0 : 1);
        ShowOnlyTab(tab2);
        break;
    case KindDevice:
        // Selects by name first; indexOf gives -1 for an unknown name, which falls back to entry
        // 0. A stored DeviceIndex that is in range then overrides the name: a missing name with
        // DeviceIndex 2 of 3 entries selects entry 2.
        cboDEvice->setCurrentIndex(std::max(0, static_cast<int>(kDeviceNames.indexOf(WorkItem.Source))));
        if (WorkItem.DeviceIndex >= 0 && WorkItem.DeviceIndex < cboDEvice->count()) cboDEvice->setCurrentIndex(WorkItem.DeviceIndex);
        ShowOnlyTab(tab3);
        break;
    // Any kind that is neither folder nor device, KindFile included, uses the file tab.
    default:
        FileEditor->setText(WorkItem.Source);
        chkLoop->setChecked(WorkItem.Loop);
        ShowOnlyTab(tab1);
        break;
    }
    filling_ = false;
    if (EditMode) {
        // Times are stored as date-time values; anything not finite has no time of day to show.
        if (!std::isfinite(WorkItem.StartTime) || !std::isfinite(WorkItem.EndTime)) {
            Message(kBadTimeMessage);
            // This return also skips the memo, the title and the volume bar below, which keep
            // their constructed values.
            return;
        }
        TimeStart->setText(FormatTimeOfDay(WorkItem.StartTime));
        TimeEnd->setText(FormatTimeOfDay(WorkItem.EndTime));
        txtMemo->setText(WorkItem.Memo);
        TxtTitle1->setText(WorkItem.Title);
    }
    // setValue triggers tVolumeChange, which hands the same volume back to keepPreviewVolume_. A
    // PreviewVolume of -2000 puts the bar at 8000.
    tVolume->setValue(settings_.PreviewVolume + kVolumeBarOffset);
}

void TfrmItemEditor::SkinButton1Click() {
    const auto start = ParseTimeOfDay(TimeStart->text());
    const auto end = ParseTimeOfDay(TimeEnd->text());
    // WorkItem is untouched if either time fails to parse. Past this point a refused item leaves
    // WorkItem changed, but Cancelled stays true.
    if (!start || !end) {
        Message(kBadTimeMessage);
        return;
    }
    WorkItem.StartTime = *start;
    WorkItem.EndTime = *end;
    WorkItem.Memo = txtMemo->text();
    WorkItem.Title = TxtTitle1->text();
    StoreKindFields();
    // In order: times, something to play, then texts the record cannot hold (refused rather than
    // cut, so the operator sees what will be stored).
    const ItemProblem problem = CheckPlayItem(WorkItem);
    if (problem != ItemProblem::None) {
        Message(ItemProblemText(problem).Chinese);
        return;
    }
    Cancelled = false;
    accept();
}

// Writes only the visible kind's fields. The rest of WorkItem keeps what it had; a folder item
// keeps its DeviceIndex, for example. Anything other than the file or folder tab is treated as the
// device tab.
void TfrmItemEditor::StoreKindFields() {
    const QWidget* active = ItemPage->currentWidget();
    if (active == tab1) {
        WorkItem.Source = FileEditor->text();
        WorkItem.Loop = chkLoop->isChecked();
    } else if (active == tab2) {
        WorkItem.Source = FolderEditor->text();
        WorkItem.Loop = chkLoop1->isChecked();
        WorkItem.PlayOrder = PlaySequence->currentIndex();
    } else {
        WorkItem.Source = cboDEvice->currentText();
        WorkItem.DeviceIndex = cboDEvice->currentIndex();
    }
}

void TfrmItemEditor::SkinButton2Click() { reject(); }

void TfrmItemEditor::done(int result) {
    // The preview belongs to the dialog: it ends when the dialog closes.
    Timer1->stop();
    Preview([this] { previewChannel_->Stop(); });
    QDialog::done(result);
}

void TfrmItemEditor::ChooseFile() {
    const QString path = dialogs_.chooseOpenFile(this, "选择文件", settings_.MusicDirectory, kAudioFilter);
    // An empty answer is a cancel and keeps the current path.
    if (!path.isEmpty()) FileEditor->setText(path);
}

void TfrmItemEditor::ChooseFolder() {
    QString path = dialogs_.chooseFolder(this, settings_.MusicDirectory);
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    if (!path.isEmpty()) FolderEditor->setText(path);
}

void TfrmItemEditor::FileEditorChange() {
    const QString path = FileEditor->text();
    // An item opened for editing keeps its stored end time; a newly chosen file sets it.
    const bool setEndTime = !filling_;
    // The stop runs before SetOpening(true) because Preview ignores commands once opening_ is set.
    // If an earlier open is still pending, this stop is skipped as well.
    Preview([this] { previewChannel_->Stop(); });
    Timer1->stop();
    SetOpening(true);
    // Opened off the GUI thread, as every sound file is: a file on a share that stopped answering
    // is given up after a while, and meanwhile the editor answers. A later choice abandons this
    // open; its answer never comes.
    try {
        // path and setEndTime are captured by value, so OpenFinished can compare the answer with
        // whatever the field holds when it arrives.
        previewChannel_->OpenAsync(path, [this, path, setEndTime](const TOpenResult& result) {
            OpenFinished(path, result.error, setEndTime);
        });
    } catch (const std::exception& e) {
        // A throw finishes the open at once; OpenFinished shows 文件无效 and clears the field.
        OpenFinished(path, QString::fromLocal8Bit(e.what()), setEndTime);
        return;
    }
    // For an empty path, OpenFinished only re-enables the controls, because it returns before
    // setting any end time.
    if (path.isEmpty()) OpenFinished(path, QString(), setEndTime);  // closing only: nothing to wait for
}

void TfrmItemEditor::OpenFinished(const QString& path, const QString& error, bool setEndTime) {
    // The controls are re-enabled before the stale-answer check.
    SetOpening(false);
    if (path != FileEditor->text()) return;  // another file has been chosen since
    if (!error.isEmpty()) {
        Message(kFileInvalid);
        // Clearing fires FileEditorChange with an empty path, which releases the channel's file
        // and re-enables the controls.
        FileEditor->clear();
        return;
    }
    if (path.isEmpty() || !setEndTime) return;
    // The end time is the start field plus the file's Length. If the start field does not parse,
    // the end time is left as it is.
    if (const auto start = ParseTimeOfDay(TimeStart->text()))
        TimeEnd->setText(FormatTimeOfDay(EndTimeFromLength(*start, previewChannel_->Length())));
}

void TfrmItemEditor::SetOpening(bool opening) {
    opening_ = opening;
    // Only OK, the file chooser and play are disabled. Stop stays enabled but does nothing, since
    // Preview drops commands while opening.
    for (QWidget* control : {static_cast<QWidget*>(OkButton), static_cast<QWidget*>(FileButton), static_cast<QWidget*>(tPlay)})
        control->setEnabled(!opening);
}

// True only when no open is pending and the channel holds a file name.
bool TfrmItemEditor::HasPreviewFile() const { return !opening_ && !previewChannel_->FileName().isEmpty(); }

template <typename Command>
void TfrmItemEditor::Preview(Command command) {
    // Commands issued during an open are dropped, not queued.
    if (opening_) return;
    try {
        command();
    } catch (const std::exception& e) {
        // The message box is modal, so the event loop resumes only after the user acknowledges it.
        Message(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmItemEditor::tPlayClick() {
    if (!HasPreviewFile()) return;
    // The bar's range is set to Length and Timer1Timer writes Position into it, so both are in the
    // channel's own units, cast to int.
    Preview([this] {
        previewChannel_->Play();
        previewChannel_->SetVolume(settings_.PreviewVolume);
        tProgress->setRange(0, static_cast<int>(previewChannel_->Length()));
        tProgress->setValue(0);
        Timer1->start();
    });
}

void TfrmItemEditor::tStopClick() {
    Preview([this] { previewChannel_->Stop(); });
}

void TfrmItemEditor::tVolumeChange(int value) {
    const int32_t volume = value - kVolumeBarOffset;
    // The volume is kept even with no file or with an open pending; only the channel call is gated
    // by Preview. Bar 10000 gives volume 0.
    keepPreviewVolume_(volume);
    Preview([this, volume] { previewChannel_->SetVolume(volume); });
}

void TfrmItemEditor::Timer1Timer() {
    // Skipped while the user drags, so the timer does not pull the thumb back.
    if (opening_ || tProgress->isSliderDown()) return;
    if (previewChannel_->State() == TSoundMixerChannel::Playing) tProgress->setValue(static_cast<int>(previewChannel_->Position()));
}

void TfrmItemEditor::tProgressMouseDown() {
    if (!HasPreviewFile()) return;
    Preview([this] { previewChannel_->Pause(); });
}

void TfrmItemEditor::tProgressMouseUp() {
    if (!HasPreviewFile()) return;
    Preview([this] {
        // A negative bar value is clamped to 0 before the unsigned seek. Play follows whether or
        // not the preview was playing before the press.
        previewChannel_->Seek(static_cast<uint32_t>(std::max(0, tProgress->value())));
        previewChannel_->Play();
    });
}

void TfrmItemEditor::OnEndPlay() {
    Timer1->stop();
    tProgress->setValue(0);
}

// Every warning goes through dialogs_, so tests can answer it.
void TfrmItemEditor::Message(const QString& text) { dialogs_.warnAndWait(this, text); }

}  // namespace tessora
