#pragma once
// aviSearch: a looping "searching" clip drawn by hand, a magnifying glass sweeping over a
// folder. Like an animation control it has a start frame, a stop frame and an active state.
#include <QTimer>
#include <QWidget>

class TSearchAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TSearchAnimation(QWidget* parent = nullptr);

    static constexpr int FrameCount = 15;
    static constexpr int FrameIntervalMs = 70;

    void SetStartFrame(int frame);
    void SetStopFrame(int frame);
    int StartFrame() const { return startFrame; }
    int StopFrame() const { return stopFrame; }
    // Active: plays StartFrame..StopFrame over and over; inactive: stands on its frame.
    void SetActive(bool active);
    bool Active() const { return timer.isActive(); }
    int CurrentFrame() const { return frame; }

    QSize sizeHint() const override { return {272, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void NextFrame();

    QTimer timer;
    int startFrame = 1;
    int stopFrame = FrameCount;
    int frame = 1;
};
