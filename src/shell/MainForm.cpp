// The main window itself: its menus and areas, its start (settings and channels), the clock's tick
// and its end (the settings and channel file written). The menus' handlers, the channel panels,
// the playing list and the guarded commands are in the MainForm*.cpp files beside it.
#include "shell/MainForm.h"

#include "shell/ClockText.h"
#include "lists/FileError.h"
#include "widgets/LEDLabel.h"
#include "shell/PlayerConfig.h"
#include "shell/Unit5.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace tessora {

namespace {

constexpr int kClockStripHeight = 20;

QAction* AddEntry(QMenu* menu, const QString& text, bool enabled = true) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    return action;
}

}  // namespace

TfrmMain::TfrmMain(TStation& station, MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), station_(station), services_(std::move(services)), broadcastChannels_(station) {
    setWindowTitle(kDefaultSystemName);
    skins_ = new TSkinSet(SkinsFolderOf(station_.ProgramFolder()), this);
    skins_->Follow(this, TSkinSet::Follows::Current);
    BuildMenus();
    BuildAreas();
    CreateDialogs();
    shutdown_ = std::make_unique<TScheduledShutdown>(*services_.powerOff, [this] { SaveOnExit(); });
    BuildListEditor();
    station_.SetPanelFactory([this](int index) { return BuildChannelPanel(index); });
    connect(&station_, &TStation::ChannelsStopped, this, &TfrmMain::RemovePanels);
    connect(&station_, &TStation::SettingsChanged, this, &TfrmMain::ApplySettings);
    connect(&station_, &TStation::Alert, this, [this](const QString& text) { services_.showMessageWithoutWaiting(this, text); });
    connect(&station_, &TStation::ChannelChanged, this, [this](int index) {
        if (index == listChannel_) RefreshPlayingList();
    });
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::TimerTick);
    Timer1->start(1000);
}

TfrmMain::~TfrmMain() {
    // An all-call or alarm still open gives its channels back first.
    delete overrideWindow_.data();
    // The panels go with the window: the players must not write into them afterwards.
    station_.StopAllPlayers();
    station_.SetPanelFactory({});
    delete Form5;
    delete FormPlayerConfig;
}

void TfrmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu("文件");
    // Entries whose windows are not built yet stay disabled.
    connect(AddEntry(file, "节目编排"), &QAction::triggered, this, &TfrmMain::OpenListEditor);
    connect(AddEntry(file, "通道配置"), &QAction::triggered, this, &TfrmMain::ChannelConfigCommand);
    connect(AddEntry(file, "系统设置"), &QAction::triggered, this, &TfrmMain::SystemSettingsCommand);
    connect(AddEntry(file, "屏幕锁定"), &QAction::triggered, this, &TfrmMain::LockCommand);
    file->addSeparator();
    connect(AddEntry(file, "退出"), &QAction::triggered, this, &QWidget::close);

    QMenu* play = menuBar()->addMenu("播放");
    connect(AddEntry(play, "全呼"), &QAction::triggered, this, &TfrmMain::ShowAllCall);
    connect(AddEntry(play, "告警"), &QAction::triggered, this, &TfrmMain::ShowAlarm);
    connect(AddEntry(play, "全部停止"), &QAction::triggered, &station_, &TStation::StopAll);

    QMenu* view = menuBar()->addMenu("视图");
    ViewPlayer = AddEntry(view, "播放器");
    ViewPlayer->setCheckable(true);
    connect(ViewPlayer, &QAction::triggered, this, &TfrmMain::N10Click);
    ViewList = AddEntry(view, "播放列表");
    ViewList->setCheckable(true);
    connect(ViewList, &QAction::triggered, this, &TfrmMain::N18Click);
    MenuSkins = view->addMenu("风格");
    skinEntries_ = new QActionGroup(this);
    connect(skins_, &TSkinSet::Scanned, this, &TfrmMain::AddSkinEntries);
    skins_->Scan();

    QMenu* help = menuBar()->addMenu("帮助(&H)");
    connect(AddEntry(help, "关于..."), &QAction::triggered, this, &TfrmMain::ShowAbout);

    OpenMenu = new QMenu(this);
    connect(AddEntry(OpenMenu, "单曲"), &QAction::triggered, this, [this] { ChooseSingleFile(CurrentChannel); });
    connect(AddEntry(OpenMenu, "日列表"), &QAction::triggered, this, [this] { ChooseListFile(CurrentChannel, false); });
    connect(AddEntry(OpenMenu, "周期列表"), &QAction::triggered, this, [this] { ChooseListFile(CurrentChannel, true); });
    // Kept for device and folder sources, which have no command of their own.
    for (const char* hidden : {"外设", "目录"}) AddEntry(OpenMenu, hidden)->setVisible(false);
}

void TfrmMain::BuildAreas() {
    SkinSplitter2 = new QSplitter(Qt::Vertical, this);
    SkinSplitter2->setHandleWidth(1);
    SkinSplitter2->setChildrenCollapsible(false);
    SkinSplitter2->setOpaqueResize(false);  // a line follows the drag; the areas change at the drop

    PlayerPanel = new QWidget(SkinSplitter2);
    PlayerPanel->setMinimumHeight(1);  // the splitter may shrink it to one pixel
    auto* playerLayout = new QVBoxLayout(PlayerPanel);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->setSpacing(0);
    // The panels keep their fixed places; the area scrolls so that a panel beyond the visible
    // part (a third row, a narrow screen) can still be reached.
    scrollArea_ = new QScrollArea(PlayerPanel);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    channelsArea_ = new QWidget;
    channelsArea_->setObjectName("channelsArea");
    channelsArea_->resize(0, 0);
    scrollArea_->setWidget(channelsArea_);
    playerLayout->addWidget(scrollArea_, 1);
    auto* clockStrip = new QWidget(PlayerPanel);
    clockStrip->setFixedHeight(kClockStripHeight);
    playerLayout->addWidget(clockStrip);
    TimePanel = new TLEDLabel(clockStrip);
    TimePanel->setFontSize(TLEDFontSize::fs11x13_bold);
    TimePanel->setLedColor(QColor(0, 255, 255));
    TimePanel->setAlignment(TAlignment::taCenter);
    TimePanel->setAutoSize(false);
    TimePanel->setGeometry(4, 0, 259, 19);
    TimePanel->setCaption("...");

    BuildPlayingList();

    SkinSplitter2->setStretchFactor(1, 1);
    setCentralWidget(SkinSplitter2);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow() {
    station_.LoadSettings();
    if (station_.LoadChannels())
        station_.StartChannels();
    else
        services_.showMessageWithoutWaiting(this, ChannelFileProblemText(station_.ChannelFilePath(), station_.ChannelFileError()));
}

QString ChannelFileProblemText(const QString& channelFile, const QString& error) {
    // A station's first start: no channel file yet is no fault, just nothing set up.
    if (!QFileInfo::exists(channelFile))
        return QStringLiteral("还没有设置通道。请在菜单 文件 → 通道配置 中添加通道。");
    return QStringLiteral("无法读取通道配置：%1").arg(error);
}

void TfrmMain::ApplySettings() {
    const SystemSettings& settings = station_.Settings();
    setWindowTitle(MainWindowTitle(settings));
    if (skins_->Name() != station_.WindowSettings().SkinName) {
        skins_->Select(station_.WindowSettings().SkinName);
        MarkCurrentSkin();
    }
    // The splitter shares out its height only once the window has been laid out.
    QTimer::singleShot(0, this, [this] {
        const int wanted = station_.WindowSettings().PlayerPanelHeight;
        SkinSplitter2->setSizes({wanted, std::max(1, SkinSplitter2->height() - wanted)});
    });
    PlayerPanel->setVisible(settings.ShowPlayer);
    ViewPlayer->setChecked(settings.ShowPlayer);
    ListPanel->setVisible(settings.ShowListDetail);
    ViewList->setChecked(settings.ShowListDetail);
}

QString TfrmMain::ClockCaption() const { return TimePanel->caption(); }

void TfrmMain::TimerTick() {
    const QDateTime now = QDateTime::currentDateTime();
    TimePanel->setCaption(ClockText(now));
    shutdown_->Tick(station_.Settings(), LocalMoment::FromDateTime(now).timeOfDay);
    // The current item moves on with the players' ticks, not with any command.
    RefreshPlayingList();
}

void TfrmMain::KeepPlayerAreaHeight() {
    // Alone, the player area fills the window: that height is no choice of the operator's.
    if (PlayerPanel->isVisible() && ListPanel->isVisible()) station_.WindowSettings().PlayerPanelHeight = PlayerPanel->height();
}

bool TfrmMain::SaveOnExit() {
    KeepPlayerAreaHeight();
    if (!station_.SaveSettings()) std::fprintf(stderr, "tessora: %s\n", qPrintable(station_.SettingsError()));
    if (station_.ChannelFileLoadedPartly()) {
        // Rewriting it would lose the channels that were never read; the refusal is the point.
        std::fprintf(stderr, "tessora: %s was not written: %s\n", qPrintable(station_.ChannelFilePath()),
                     qPrintable(station_.ChannelFileError()));
        return true;
    }
    try {
        station_.SaveChannels();
    } catch (const EFileError& e) {
        services_.showMessageWithoutWaiting(this, e.Path + ": " + e.Message);
        std::fprintf(stderr, "tessora: %s: %s\n", qPrintable(e.Path), qPrintable(e.Message));
        return false;
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!services_.askPassword(this, station_.Settings().Password) || !SaveOnExit()) {
        event->ignore();
        return;
    }
    if (station_.ChannelFileLoadedPartly())
        services_.warnAndWait(this, QStringLiteral("通道配置文件 %1 没有写入：启动时未能完整读取，"
                                                         "为免丢失其余通道而保持原样。\n%2")
                                              .arg(station_.ChannelFilePath(), station_.ChannelFileError()));
    event->accept();
}

}  // namespace tessora
