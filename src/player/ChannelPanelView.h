#pragma once
// What the player writes into its channel's panel (a recording fake in tests, the window's panel,
// the station's record of it for readers without a window).

#include <QString>

namespace tessora {

class ChannelPanelView {
public:
    virtual ~ChannelPanelView() = default;
    virtual void SetCaption(const QString& text) = 0;    // the panel's title: the status line
    virtual void SetListLabel(const QString& text) = 0;
    virtual void SetFileLabel(const QString& text) = 0;
    virtual void SetGauges(int left, int right) = 0;     // Progress of the two level gauges, 0..100
    virtual void SetProgressRange(int minimum, int maximum) = 0;  // milliseconds
    virtual void SetProgressValue(int value) = 0;
    virtual bool ProgressDragging() const = 0;           // the operator holds a progress bar
};

}  // namespace tessora
