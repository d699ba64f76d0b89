// banvero-cli has no window: numbered messages of the shared code go to
// stderr as one line each, and questions take their refusing answer.
#include "shell/MessageCatalogue.h"
#include "shell/StderrMessagePresenter.h"

namespace {

banvero::TStderrMessagePresenter g_presenter;
[[maybe_unused]] const bool g_installed = (banvero::SetMessagePresenter(&g_presenter), true);

}  // namespace
