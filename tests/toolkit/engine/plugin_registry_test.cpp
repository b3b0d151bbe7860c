/*
 * Checks that a plugin registry hands back what was provided under an interface type and, for an
 * absent one, gives null from find and throws from get. The registry instance is shared, so the
 * test resets it first and again before its last check.
 */
#include <gtest/gtest.h>

#include "toolkit/engine/plugin_registry.h"

namespace {

struct Connectivity {
    static constexpr const char* kInterfaceName = "Connectivity";
    virtual ~Connectivity() = default;
    virtual bool online() const = 0;
};

struct FakeConnectivity : Connectivity {
    bool online() const override { return true; }
};

struct Messaging {
    // This text appears word for word in the exception message expected below.
    static constexpr const char* kInterfaceName = "Firebase Messaging";
};

}  // namespace

TEST(PluginRegistry, FindsWhatWasProvidedAndNamesWhatIsMissing) {
    auto& registry = kv::PluginRegistry::instance();
    registry.reset();
    registry.provide<Connectivity>(std::make_shared<FakeConnectivity>());

    EXPECT_TRUE(registry.get<Connectivity>().online());
    EXPECT_EQ(registry.find<Messaging>(), nullptr);
    try {
        registry.get<Messaging>();
        FAIL() << "expected MissingPluginException";
    } catch (const kv::MissingPluginException& e) {
        EXPECT_STREQ(e.what(),
                     "MissingPluginException(No implementation found for Firebase Messaging on "
                     "this platform)");
    }
    registry.reset();
    EXPECT_THROW(registry.get<Connectivity>(), kv::MissingPluginException);
}
