// Text between the window (QString) and the tables (bytes of the system ANSI code page,
// Windows-1250 by default). Romanian s and t with comma below are stored as their cedilla forms,
// the only ones the code page has; characters the code page lacks become '?'.
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

QByteArray ToAnsiText(const QString& text);
// A search key: like ToAnsiText, but a character the code page lacks becomes its closest
// letters (ê as e) or is left out, as the dictionary builder stores headwords; never '?'.
QByteArray ToAnsiKey(const QString& text);
// Stops at the first zero byte.
QString FromAnsiText(std::string_view bytes);
// text with the Romanian s and t with cedilla (ş ţ Ş Ţ, as the code page stores them)
// written as the letters with comma below (ș ț Ș Ț): the form handed out to the user.
QString WithCommaLetters(QString text);
