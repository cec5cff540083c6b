// Window text to and from the tables' Windows-1250 bytes.
#include <QtTest>

#include "platform/ui/ansi_text.h"

// Conversions are checked in both directions from tables of text and bytes, with each _data slot
// feeding the test slot of the same name. ToAnsiText replaces what the code page lacks with a
// question mark, while ToAnsiKey uses the closest letters or drops the character. A last test
// takes single bytes through both directions.
class TestAnsiText : public QObject {
  Q_OBJECT
 private slots:
  void toAnsi_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("apple") << QByteArray("apple");
    QTest::newRow("a breve, a circumflex, i circumflex")
        << QStringLiteral("ăâî") << QByteArray("\xE3\xE2\xEE");
    QTest::newRow("cedilla forms") << QStringLiteral("şţŞŢ") << QByteArray("\xBA\xFE\xAA\xDE");
    // Both forms share one byte, so reading it back gives the cedilla letter: ș becomes 0xBA,
    // which reads as ş.
    QTest::newRow("comma-below forms map to cedilla")
        << QStringLiteral("șțȘȚ") << QByteArray("\xBA\xFE\xAA\xDE");
    QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("outside the code page") << QStringLiteral("жx") << QByteArray("?x");
    // The emoji is two QChar units, so four units come out as three bytes.
    QTest::newRow("outside the BMP is one character")
        << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("empty") << QString() << QByteArray();
  }
  void toAnsi() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToAnsiText(text), bytes);
  }

  void toAnsiKey_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("held letters as ToAnsiText")
        << QStringLiteral("ăâî șț") << QByteArray("\xE3\xE2\xEE \xBA\xFE");
    QTest::newRow("closest letters")
        << QStringLiteral("acquêt œuvre") << QByteArray("acquet oeuvre");
    QTest::newRow("other scripts left out") << QStringLiteral("жx") << QByteArray("x");
    QTest::newRow("outside the BMP left out") << QStringLiteral("a\U0001F600b") << QByteArray("ab");
  }
  void toAnsiKey() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToAnsiKey(text), bytes);
  }

  void fromAnsi_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("word") << QStringLiteral("word");
    QTest::newRow("romanian letters")
        << QByteArray("\xBA\xFE\xE3\xE2\xEE\xAA\xDE\xC3") << QStringLiteral("şţăâîŞŢĂ");
    // The explicit length keeps the bytes after the zero in the array; without it QByteArray would
    // end there itself.
    QTest::newRow("stops at zero byte") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
  }
  void fromAnsi() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromAnsiText(std::string_view(bytes.constData(), bytes.size())), text);
  }

  void everyByteRoundTrips() {
    // Starts at 1 because FromAnsiText stops at a zero byte and would give empty text.
    for (int b = 1; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const QString text = FromAnsiText(std::string_view(&byte, 1));
      // The replacement character does not tell which byte it came from, so it cannot be turned
      // back.
      if (text == QChar(0xFFFD)) continue;  // the few unassigned bytes
      QCOMPARE(ToAnsiText(text), QByteArray(1, static_cast<char>(b)));
    }
  }
};

QTEST_APPLESS_MAIN(TestAnsiText)
#include "tst_ansi_text.moc"
