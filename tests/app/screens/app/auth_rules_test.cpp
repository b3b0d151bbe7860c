// The sign-in forms' rules: e-mail, password and name validators, the error tables and the
// on-screen keyboard's editing.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/utils/auth/auth_error_messages.h"
#include "app/utils/auth/auth_validators.h"
#include "app/widgets/auth/auth_text_editing.h"

using namespace AuthValidators;

namespace {

// Feeds tables of input and expected wording to the sign-in validators, the error-code lookups and
// the keyboard's text editing, with no screen or network involved. The validators return an empty
// optional for accepted input, and this helper turns that into "valid", so a pass and each error
// text can be compared in the same way. The error tables are checked through their fallback too,
// and the editing functions are run first on plain states and then on a real line edit.
QString message(const std::optional<QString>& result) {
    return result.value_or(QStringLiteral("valid"));
}

// The rows fix the edges of the address pattern: the last part has two to four characters, and the
// whole text has to match, so a stray space or newline fails it. The checks after the loop cover
// the message wrappers around the pattern.
TEST(AuthValidatorsTest, EmailRule) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"ann@example.com", true},
        {"ann.b-c_d@mail.example.co", true},
        {"A9@x-y.io", true},
        {"ann@example.info", true},      // four letters at the end
        {"ann@example.travel", false},   // five
        {"ann+tag@example.com", false},  // "+" before "@"
        {" ann@example.com", false},     // untrimmed
        {"ann@example.com ", false},
        {"ann@example.com\n", false},  // "$" must not match before a newline
        {"ann@example", false},        // no label with its dot
        {"ann@.com", false},
        {"@example.com", false},
        {"ann@@example.com", false},
        {"anné@example.com", false},  // ASCII only
        {"ann@exämple.com", false},
        {"ann@example.c", false},
        {"ann@sub.example.k_e", true},  // "_" and "-" count at the end too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows with accented letters are UTF-8 bytes in the source, so they are decoded as
        // such before the check.
        EXPECT_EQ(isValidEmail(QString::fromUtf8(c.text)), c.valid);
    }
    // Empty input gets its own message instead of the one for a malformed address. The reset form
    // words only the empty case differently.
    EXPECT_EQ(message(validateEmail("")), "Email is required");
    EXPECT_EQ(message(validateEmail("nope")), "Please enter a valid email");
    EXPECT_EQ(message(validateEmail("ann@example.com")), "valid");
    EXPECT_EQ(message(validateResetEmail("")), "Please enter email");
    EXPECT_EQ(message(validateResetEmail("nope")), "Please enter a valid email");
}

// Login checks only that a password is present and long enough, while sign-up goes on to require
// an uppercase letter, a lowercase letter and a digit. Only the first failure is reported:
// "abcdefgh" lacks both an uppercase letter and a digit, and the uppercase message wins. The row
// starting with "Ä" shows that only ASCII capitals count, and "Abcde1x" fails at seven characters.
TEST(AuthValidatorsTest, PasswordRules) {
    struct Case {
        const char* text;
        const char* login;
        const char* signup;
    };
    const Case cases[] = {
        {"", "Password is required", "Password is required"},
        {"Abcde1x", "Password must be at least 8 characters",
         "Password must be at least 8 characters"},
        {"abcdefgh", "valid", "Password must contain at least one uppercase letter"},
        {"abcdefg1", "valid", "Password must contain at least one uppercase letter"},
        {"ABCDEFG1", "valid", "Password must contain at least one lowercase letter"},
        {"Abcdefgh", "valid", "Password must contain at least one number"},
        {"Abcdefg1", "valid", "valid"},
        {"Äbcdefg1", "valid", "Password must contain at least one uppercase letter"},
        {"Abc!@#$1", "valid", "valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(message(validateLoginPassword(QString::fromUtf8(c.text))), c.login);
        EXPECT_EQ(message(validateSignupPassword(QString::fromUtf8(c.text))), c.signup);
    }
    // Lengths count UTF-16 units: one character outside the BMP counts twice.
    EXPECT_EQ(message(validateLoginPassword(QString::fromUtf8("Abcdef\U0001F600"))), "valid");
}

// Only a truly empty text is "required". Two spaces count as two characters, so they get the
// length message.
TEST(AuthValidatorsTest, FullName) {
    EXPECT_EQ(message(validateFullName("")), "Full name is required");
    EXPECT_EQ(message(validateFullName("Al")), "Name must be at least 3 characters");
    EXPECT_EQ(message(validateFullName("Ali")), "valid");
    EXPECT_EQ(message(validateFullName("  ")), "Name must be at least 3 characters");
    EXPECT_EQ(message(validateFullName("   ")), "valid");  // as typed, untrimmed
}

// The two lookups share some codes but not their fallback. A code that one table lacks, such as
// "email-already-in-use" at login or "user-not-found" at sign-up, gives that form's generic text,
// and so does an empty code at login.
TEST(AuthErrorMessagesTest, SignInAndSignUpTables) {
    const std::pair<const char*, const char*> login[] = {
        {"user-not-found", "No account found with this email. Please sign up first."},
        {"wrong-password", "Incorrect password. Please try again."},
        {"invalid-email", "Please enter a valid email address."},
        {"user-disabled", "This account has been disabled. Contact support for help."},
        {"too-many-requests", "Too many failed attempts. Please try again later."},
        {"network-request-failed", "Network error. Please check your connection."},
        {"invalid-credential", "Invalid credentials. Please check your email and password."},
        {"email-already-in-use", "Login failed. Please try again."},
        {"", "Login failed. Please try again."},
    };
    for (const auto& [code, text] : login) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AuthErrorMessages::_getFriendlyErrorMessage(code), text);
    }
    const std::pair<const char*, const char*> signup[] = {
        {"email-already-in-use", "That email is already linked to an account."},
        {"weak-password", "Your password is too weak."},
        {"invalid-email", "Please enter a valid email address."},
        {"user-not-found", "Signup failed. Please try again."},
    };
    for (const auto& [code, text] : signup) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AuthErrorMessages::signupErrorMessage(code), text);
    }
}

// A state is the text, the two ends of the selection and a flag that is false when there is no
// selection at all. Typing over 1 to 4 in "a123d" removes "123", puts "bc" at 1 and leaves the
// caret at 1 + 2 = 3; swapped ends select the same range. With the flag false the positions are
// ignored and editing happens at the end of the text, so "ab" plus ".com" has its caret at 6.
TEST(AuthTextEditingTest, KeyAndBackspace) {
    using AuthTextEditing::EditState;
    struct Case {
        const char* name;
        EditState before;
        QString typed;  // empty: backspace
        EditState after;
    };
    const Case cases[] = {
        {"type at the caret", {"ac", 1, 1}, "b", {"abc", 2, 2}},
        {"type over a selection", {"a123d", 1, 4}, "bc", {"abcd", 3, 3}},
        {"type with a reversed selection", {"a123d", 4, 1}, "x", {"axd", 2, 2}},
        {"type without a selection appends", {"ab", 0, 0, false}, ".com", {"ab.com", 6, 6}},
        {"backspace before the caret", {"abc", 2, 2}, "", {"ac", 1, 1}},
        {"backspace a selection", {"abcd", 1, 3}, "", {"ad", 1, 1}},
        {"backspace at the start", {"abc", 0, 0}, "", {"abc", 0, 0}},
        {"backspace in an empty text", {"", 0, 0}, "", {"", 0, 0}},
        {"backspace without a selection", {"abc", 0, 0, false}, "", {"ab", 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty typed text selects backspace, so a row cannot express typing nothing.
        const EditState after = c.typed.isEmpty() ? AuthTextEditing::backspace(c.before)
                                                  : AuthTextEditing::typeText(c.before, c.typed);
        EXPECT_EQ(after.text, c.after.text);
        // Both ends are compared because each edit has to leave a collapsed caret; they are equal
        // in every expected state.
        EXPECT_EQ(after.selectionStart, c.after.selectionStart);
        EXPECT_EQ(after.selectionEnd, c.after.selectionEnd);
    }

    // Applied to a line edit: its selection goes in, the collapsed caret comes out.
    QLineEdit edit(QStringLiteral("hello"));
    // The arguments are a start and a length, so this selects "ell", positions 1 to 4. Replacing
    // it with "A" leaves the caret at 2.
    edit.setSelection(1, 3);
    AuthTextEditing::apply(edit, AuthTextEditing::typeText(AuthTextEditing::stateOf(edit), "A"));
    EXPECT_EQ(edit.text(), "hAo");
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_FALSE(edit.hasSelectedText());
}

}  // namespace
