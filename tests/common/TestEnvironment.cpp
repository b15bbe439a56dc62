// What CTest's environment gives every suite (z6_add_test), set here too when it is unset,
// so that a suite started by hand, from a debugger or from an editor runs as it does under
// CTest: headless, with its Help folder, and with the radio's waits scaled down. A value
// that is set (a real-waits run, a visible platform) is left as it is.

#include <QByteArray>
#include <QtGlobal>

namespace {
void defaultTo(const char* name, const QByteArray& value) {
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

// Before main, so before the application object reads its platform.
const bool environmentSet = [] {
    defaultTo("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    defaultTo("Z6_HELP_DIR", QByteArrayLiteral(Z6_BINARY_DIR "/Help"));
    defaultTo("Z6_WAIT_SCALE", QByteArrayLiteral(Z6_TEST_WAIT_SCALE));
    return true;
}();
} // namespace
