#pragma once

// A reader of RouterOS script lines, written from the scripting manual's quoting rules, for
// tests that check what the application writes into router scripts and commands.
//
// A line is words split by blanks. Outside double quotes, ";" ends a command, "[" starts a
// command substitution, "$" a variable and "\" an escape; inside them, "\" escapes the next
// character (or two upper-case hex digits name a byte of the UTF-8 text) and an unescaped "$"
// is a variable. A command line takes none of them outside quotes. A script line may nest
// blocks "{…}", substitutions "[…]" and expressions "(…)", inside which ";" and "$" are the
// script's own; every line must close what it opens, in order.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavix::test {

struct Word {
    QString key;   // before the first "=" (the whole word when there is none)
    QString value; // decoded value after it
};
struct ReadLine {
    QList<Word> words;
    // Every quoted string of the line, decoded, in order.
    QStringList strings;
    QStringList faults;
};

// The words of the command line `line` and what in it breaks the quoting rules.
ReadLine readLine(const QString &line);
// The same for one line of a script, with its nesting.
ReadLine readScriptLine(const QString &line);
// The decoded value of `key=` in `line`, or "<missing>".
QString valueOf(const ReadLine &line, const QString &key);

} // namespace tavix::test
