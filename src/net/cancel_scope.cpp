/*
 * Keeps one cancel-flag pointer per thread; each scope saves the outer pointer and restores it
 * when destroyed, so nested scopes must end innermost first.
 */
#include "net/cancel_scope.h"

namespace lumen::net {

namespace {
thread_local const std::atomic<bool>* t_current_flag = nullptr;
}  // namespace

CancelScope::CancelScope(const std::atomic<bool>& cancel) : previous_(t_current_flag) {
    t_current_flag = &cancel;
}

CancelScope::~CancelScope() {
    t_current_flag = previous_;
}

const std::atomic<bool>* CurrentCancelFlag() {
    return t_current_flag;
}

}  // namespace lumen::net
