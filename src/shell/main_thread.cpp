// run_on_main: a heap-allocated std::function handed to the default main context.
#include "shell/main_thread.h"

#include <glib.h>

namespace lintora::inline shell {

namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), destroy);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace lintora::inline shell
