#include "toolkit/ui/lists/paint_cache.h"

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

PaintCache& PaintCache::shared() {
    static PaintCache cache;
    return cache;
}

PaintCache::PaintCache() : images_(kBudgetBytes) {
    // Cached parts carry the colours of the theme they were painted in.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] { clear(); });
}

}  // namespace kv
