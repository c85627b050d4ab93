#pragma once

namespace quorin::commands {

// What the window commands need of the window whose page sent them.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    // The state last asked for: the window system reports the real one only later.
    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool devtoolsOpen() const = 0;
    virtual void setDevtoolsOpen(bool open) = 0;
};

}  // namespace quorin::commands
