// What a press that turns the window's events while it waits (Fl::check, Fl::wait, a modal alert,
// a run of a program) holds against what those events do meanwhile: any callback may run then (a
// resize, a page switch, Load, Exit, the window closed, a second press of the same button).
//
// - AliveFlag / AliveToken: an object that a waiting press reads afterwards keeps a flag; the press
//   takes a token before it waits and asks it afterwards whether the object is still the one it
//   took (its destructor, or a reload that renews the flag, ends every token taken before).
// - PressLatch / PressScope: one press of a kind at a time. A press that comes while one of its
//   kind waits further up the stack finds the latch held and is not run inside it.
// - turnEventsUntil: the wait itself, bounded: it ends when its condition holds, when what it
//   waits on is gone, when no window is left to give it an event, or at its limit.
#pragma once

#include <functional>
#include <memory>

class AliveToken {
public:
    AliveToken() = default;
    // Whether the object the token was taken from is still there (a default token: never).
    bool alive() const { return flag_ && *flag_; }
    explicit operator bool() const { return alive(); }

private:
    friend class AliveFlag;
    explicit AliveToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const bool> flag_;
};

class AliveFlag {
public:
    AliveFlag() : flag_(std::make_shared<bool>(true)) {}
    ~AliveFlag() { *flag_ = false; }
    AliveFlag(const AliveFlag&) = delete;
    AliveFlag& operator=(const AliveFlag&) = delete;

    AliveToken token() const { return AliveToken(flag_); }
    // The object is no longer the one the tokens taken so far saw (it reloaded): they read gone,
    // tokens taken from now on read alive.
    void renew() {
        *flag_ = false;
        flag_ = std::make_shared<bool>(true);
    }

private:
    std::shared_ptr<bool> flag_;
};

class PressLatch {
public:
    bool held() const { return held_; }

private:
    friend class PressScope;
    bool held_ = false;
};

// Holds the latch for its life when it was free; `entered` false: a press of the same kind is
// under way further up, and this one must do nothing.
class PressScope {
public:
    explicit PressScope(PressLatch& latch) : latch_(latch.held_ ? nullptr : &latch) {
        if (latch_) latch_->held_ = true;
    }
    ~PressScope() {
        if (latch_) latch_->held_ = false;
    }
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;

    bool entered() const { return latch_ != nullptr; }
    explicit operator bool() const { return entered(); }

private:
    PressLatch* latch_;
};

enum class WaitEnd {
    done,       // the condition holds
    gone,       // what the wait was for is gone (`alive` false)
    noWindow,   // no window is shown: no event can come that ends the wait
    timedOut,   // the limit passed
};

// Turns the window's events (waits of at most `step` seconds) until `done` holds, `alive` reads
// false, no window is shown or `limit` seconds have passed (a limit of 0 or less: none). `done` is
// asked only while `alive` holds; an empty `alive` always holds.
WaitEnd turnEventsUntil(const std::function<bool()>& done, const std::function<bool()>& alive = {},
                        double limit = 0, double step = 0.05);
