/*
 * Holds one program-wide set of board exchanges; registering replaces the whole set.
 */
#include "TransferHooks.h"

namespace banvero {

namespace {
TBoardExchanges g_exchanges;
}

void RegisterBoardExchanges(const TBoardExchanges& exchanges) { g_exchanges = exchanges; }

const TBoardExchanges& BoardExchanges() { return g_exchanges; }

}  // namespace banvero
