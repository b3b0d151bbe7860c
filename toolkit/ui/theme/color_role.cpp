/*
 * Turns a ColorRef into a colour for a theme, from its light/dark pair if it has one, else from
 * its role, and applies the opacity last.
 */
#include "toolkit/ui/theme/color_role.h"

#include "toolkit/ui/theme/theme.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

ColorRef ColorRef::fixed(const QColor& light, const QColor& dark) {
    // The role is only a filler: resolve ignores it once fixed_ is set.
    ColorRef ref(ColorRole::primary);
    ref.fixed_ = std::make_pair(light, dark);
    return ref;
}

QColor ColorRef::resolve(const Theme& theme) const {
    QColor color = fixed_ ? (theme.brightness == Brightness::light ? fixed_->first : fixed_->second)
                          : theme.colors[role_];
    return withOpacity(color, opacity_);
}

QColor ColorRef::resolve() const {
    return resolve(currentTheme());
}

QColor withOpacity(QColor color, qreal opacity) {
    if (opacity < 1.0) color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace kv
