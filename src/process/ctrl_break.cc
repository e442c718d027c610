#include "process/ctrl_break.h"

namespace {

void (*g_ending)() = nullptr;

}  // namespace

void SetBreakEnding(void (*ending)()) { g_ending = ending; }

void TakePendingBreak() {
  if (!BreakPending()) return;
  if (g_ending != nullptr) g_ending();
  // An ending that came back still may not let the step go on.
  EndAfterBreak();
}
