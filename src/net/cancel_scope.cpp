#include "net/cancel_scope.h"

namespace lumen::net {

namespace {
thread_local const std::atomic<bool>* current_flag = nullptr;
}  // namespace

CancelScope::CancelScope(const std::atomic<bool>& cancel) : previous_(current_flag) {
    current_flag = &cancel;
}

CancelScope::~CancelScope() {
    current_flag = previous_;
}

const std::atomic<bool>* CurrentCancelFlag() {
    return current_flag;
}

}  // namespace lumen::net
