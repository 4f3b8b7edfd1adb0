// A cancel flag for the requests one thread makes, without passing it through every caller:
// while a CancelScope lives on a thread, each FetchUrlText of that thread ends (empty) soon
// after the flag is set, also while it waits for a connection or for data.
#pragma once

#include <atomic>

namespace lumen::net {

class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>& cancel);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// The flag of the innermost scope on this thread; nullptr outside any.
const std::atomic<bool>* CurrentCancelFlag();

}  // namespace lumen::net
