/*
 * Defines the one list state that the strip's selectors write.
 */
#include "nelvo/backend/views/list_state.h"

namespace nelvo::views {
ListState g_listState;
}  // namespace nelvo::views
