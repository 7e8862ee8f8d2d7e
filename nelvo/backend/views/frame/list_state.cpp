#include "nelvo/backend/views/frame/list_state.h"

namespace nelvo::views {
ListState g_listState;
}  // namespace nelvo::views
