// The history's and the favourites' rules: what is recorded, back and forward, the
// bound, switched off, a file cut in the middle of a line, and the exports read back
// by Python's csv module.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/favourites_store.h"
#include "app/history_store.h"

namespace {

// Returns raw bytes, so that comparisons cover the exact UTF-8 and line ends. A file that cannot
// be opened gives an empty array.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file, which lets the data rows of one test share a name. The file is closed
// on return, so a store loaded next sees all the bytes.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Oldest first, as the store keeps them, and without the direction.
QStringList Headwords(const THistoryStore& h) {
  QStringList words;
  for (const THistoryEntry& e : h.Entries()) words << e.Headword;
  return words;
}

// A time in whole seconds: the ISO text in the file carries no milliseconds, so a finer time would
// not compare equal after being read back.
const QDateTime kWhen(QDate(2027, 1, 2), QTime(10, 30, 0));

}  // namespace

// Tests the two stores directly, with no window. Constructing a store reads nothing; Load does, so
// a second store on the same path shows what the next run would find. The folder is shared by the
// whole class and not emptied between tests, so a test that depends on a fresh file needs a name
// of its own.
class TestHistoryStore : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QString Path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }

 private slots:
  void recordsWholeLinesOldestFirst() {
    const QString path = Path("h1.tsv");
    THistoryStore h(path);
    QVERIFY(h.Record("RO-EN", "casă", kWhen));
    QVERIFY(h.Record("EN-RO", "house", kWhen.addSecs(5)));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    // Two entries split into three parts, the last one empty, which shows that the second line is
    // ended too.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].isEmpty());
    const QList<QByteArray> first = lines[0].split('\t');
    QCOMPARE(first.size(), 3);
    QCOMPARE(QDateTime::fromString(QString::fromUtf8(first[0]), Qt::ISODate), kWhen);
    QCOMPARE(first[1], QByteArray("RO-EN"));
    QCOMPARE(QString::fromUtf8(first[2]), QString("casă"));
    THistoryStore again(path);
    again.Load();
    QCOMPARE(Headwords(again), QStringList({"casă", "house"}));
    // NewestFirst gives positions in Entries, not entries: 1 is house, 0 is casă.
    QCOMPARE(again.NewestFirst(), QList<int>({1, 0}));
  }

  // Direction and headword together make an entry. The second call repeats the newest one and is
  // dropped; the third differs in direction and counts, which makes two.
  void theShownEntryIsNotRecordedTwice() {
    THistoryStore h(Path("h2.tsv"));
    h.Record("RO-EN", "casă", kWhen);
    h.Record("RO-EN", "casă", kWhen);
    h.Record("EN-RO", "casă", kWhen);
    QCOMPARE(h.Entries().size(), 2);
  }

  void backAndForwardAsInABrowser() {
    THistoryStore h(Path("h3.tsv"));
    QVERIFY(!h.CanGoBack());
    QVERIFY(h.Back() == nullptr);
    for (const char* w : {"a", "b", "c"}) h.Record("EN-RO", w, kWhen);
    QCOMPARE(h.Back()->Headword, QString("b"));
    QCOMPARE(h.Back()->Headword, QString("a"));
    // Back at the oldest entry gives null and does not move: the Forward that follows returns b,
    // the one after a.
    QVERIFY(h.Back() == nullptr);
    QCOMPARE(h.Forward()->Headword, QString("b"));
    h.Record("EN-RO", "d", kWhen);  // a new entry ends the forward part
    QVERIFY(!h.CanGoForward());
    // d was recorded while b was shown, so c left the path and b comes right before d.
    QCOMPARE(h.Back()->Headword, QString("b"));
    QCOMPARE(Headwords(h), QStringList({"a", "b", "c", "d"}));  // the list keeps all
  }

  void theBoundDropsTheOldest() {
    const QString path = Path("h4.tsv");
    THistoryStore h(path, 3);
    for (const char* w : {"a", "b", "c", "d", "e"}) h.Record("EN-RO", w, kWhen);
    QCOMPARE(Headwords(h), QStringList({"c", "d", "e"}));
    THistoryStore again(path, 3);
    again.Load();
    QCOMPARE(Headwords(again), QStringList({"c", "d", "e"}));
    // The bound holds on loading as well: from a file with c, d, e a store of two keeps the newest
    // two.
    THistoryStore smaller(path, 2);
    smaller.Load();
    QCOMPARE(Headwords(smaller), QStringList({"d", "e"}));
  }

  void switchedOffWritesNothing() {
    const QString path = Path("h5.tsv");
    THistoryStore h(path);
    h.SetEnabled(false);
    // True means that nothing failed, not that something was written; a store switched off
    // succeeds by doing nothing.
    QVERIFY(h.Record("EN-RO", "a", kWhen));
    QVERIFY(h.Entries().isEmpty());
    QVERIFY(!QFile::exists(path));
  }

  void removeOneOrAll() {
    const QString path = Path("h6.tsv");
    THistoryStore h(path);
    for (const char* w : {"a", "b", "c"}) h.Record("EN-RO", w, kWhen);
    // The number is a position in Entries, so 1 is b. A position past the end, such as 7 here,
    // gives false and leaves the entries as they are.
    QVERIFY(h.Remove(1));
    QVERIFY(!h.Remove(7));
    THistoryStore again(path);
    again.Load();
    QCOMPARE(Headwords(again), QStringList({"a", "c"}));
    QVERIFY(h.Clear());
    // This store still holds a and c. Load must replace what it holds, not add to it, for the list
    // to come out empty.
    again.Load();
    QVERIFY(again.Entries().isEmpty());
  }

  // The filter ignores case and diacritics, both in the headword and in what is typed.
  void theFilterIgnoresCaseAndDiacritics_data() {
    QTest::addColumn<QString>("filter");
    // Positions in the order House 0, mouse 1, Casă 2, fişier 3, Fișier 4, listed newest first.
    // "OUS" finds 1 and 0, so the filter matches inside a word and not only at its start.
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("case") << "OUS" << QList<int>({1, 0});
    QTest::newRow("cedilla s typed plain") << "fisier" << QList<int>({4, 3});
    QTest::newRow("comma-below s typed with cedilla") << "FIŞIER" << QList<int>({4, 3});
    QTest::newRow("breve") << "casa" << QList<int>({2});
    QTest::newRow("nothing") << "zebra" << QList<int>();
    QTest::newRow("empty") << "" << QList<int>({4, 3, 2, 1, 0});
  }
  void theFilterIgnoresCaseAndDiacritics() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, found);
    THistoryStore h(Path("h7.tsv"));
    for (const char* w : {"House", "mouse", "Casă", "fişier", "Fișier"})
      h.Record("EN-RO", QString::fromUtf8(w), kWhen);
    QCOMPARE(h.NewestFirst(filter), found);
  }

  // A file cut in the middle of a line, or holding lines that are not entries, is read
  // back without loss of the rest; the next entry starts a line of its own.
  void damagedFilesReadBackWithoutLossOfTheRest_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("kept");
    const QByteArray a = "2027-01-02T10:30:00\tRO-EN\tcasă\n";
    const QByteArray b = "2027-01-02T10:31:00\tEN-RO\thouse\n";
    QTest::newRow("cut in the time") << a + b + "2027-01-0" << QStringList({"casă", "house"});
    // This tail has a valid time, a direction and some headword. Only the missing line end tells
    // that it was cut, so a last line without one is not taken as an entry.
    QTest::newRow("cut in the headword") << a + b + "2027-01-02T10:32:00\tEN-RO\tmou"
                                         << QStringList({"casă", "house"});
    QTest::newRow("a line of another kind") << a + "garbage\n" + b << QStringList({"casă", "house"});
    QTest::newRow("an unknown direction") << a + "2027-01-02T10:30:00\tDE-EN\thaus\n" + b
                                          << QStringList({"casă", "house"});
    QTest::newRow("a bad time") << "yesterday\tRO-EN\tx\n" + a << QStringList({"casă"});
    QTest::newRow("empty file") << QByteArray() << QStringList();
  }
  void damagedFilesReadBackWithoutLossOfTheRest() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, kept);
    const QString path = Path("cut.tsv");
    WriteAll(path, content);
    THistoryStore h(path);
    h.Load();
    QCOMPARE(Headwords(h), kept);
    // Recording after a cut file is the risky step: put straight after the tail, the new line
    // would fuse with it and be lost at the next Load.
    h.Record("EN-RO", "new", kWhen);
    THistoryStore again(path);
    again.Load();
    QCOMPARE(Headwords(again), kept + QStringList({"new"}));
  }

  void favouritesToggleInTheOrderAdded() {
    const QString path = Path("f1.tsv");
    TFavouritesStore f(path);
    // Toggle answers whether the entry is a favourite afterwards: true when added, false when
    // taken out.
    QVERIFY(f.Toggle("RO-EN", "casă"));
    QVERIFY(f.Toggle("EN-RO", "house"));
    QVERIFY(f.Toggle("RO-EN", "masă"));
    QVERIFY(!f.Toggle("EN-RO", "house"));  // removed again
    QCOMPARE(ReadAll(path), QString("RO-EN\tcasă\nRO-EN\tmasă\n").toUtf8());
    TFavouritesStore again(path);
    again.Load();
    QVERIFY(again.Contains("RO-EN", "masă"));
    QVERIFY(!again.Contains("EN-RO", "masă"));
    QVERIFY(again.Remove(0));
    again.Load();
    QCOMPARE(again.Entries().size(), 1);
  }

  // The half entry "ho" is dropped on loading and must also leave the file, or "cat" would be
  // written on the same line.
  void aCutFavouritesFileKeepsTheRest() {
    const QString path = Path("f2.tsv");
    WriteAll(path, "RO-EN\tcasă\nEN-RO\tho");
    TFavouritesStore f(path);
    f.Load();
    QCOMPARE(f.Entries().size(), 1);
    f.Toggle("EN-RO", "cat");
    QCOMPARE(ReadAll(path), QString("RO-EN\tcasă\nEN-RO\tcat\n").toUtf8());
  }

  // The CSV export read back by Python's csv module: headword and article whole, with
  // quotes, commas and line breaks in them.
  void theCsvExportReadsBackInPython() {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) QSKIP("python3 is not installed");
    TFavouritesStore f(Path("f3.tsv"));
    f.Toggle("RO-EN", "casă");
    f.Toggle("EN-RO", "say \"hi\", then");
    // The caller supplies the article text, so the store needs no dictionary. The first article
    // has a comma and a line break in it, the second headword quotes and a comma: the characters
    // that force quoting in CSV.
    const auto article = [](const TFavourite& e) {
      return e.Headword == u"casă" ? QString("house\n1. home, dwelling") : QString("a spune „bună”");
    };
    const QString csv = Path("out.csv");
    QVERIFY(f.ExportCsv(csv, article));
    QProcess p;
    // newline='' hands line breaks inside quoted fields to the csv module untouched. The rows come
    // back as JSON, which Python writes in plain ASCII by default, so the console's encoding
    // cannot spoil the diacritics.
    p.start(python, {"-c",
                     "import csv,json,sys\n"
                     "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))))",
                     csv});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toArray()[0].toString(), QString("casă"));
    QCOMPARE(rows[0].toArray()[1].toString(), QString("house\n1. home, dwelling"));
    QCOMPARE(rows[1].toArray()[0].toString(), QString("say \"hi\", then"));
    QCOMPARE(rows[1].toArray()[1].toString(), QString("a spune „bună”"));
    // The tab-separated form has no quoting: the line break in the article becomes "; ", and
    // quotes stay as they are.
    const QString tsv = Path("out.tsv");
    QVERIFY(f.ExportTsv(tsv, article));
    QCOMPARE(ReadAll(tsv),
             QString("casă\thouse; 1. home, dwelling\nsay \"hi\", then\ta spune „bună”\n").toUtf8());
  }
};

// No widgets are used, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_history_store.moc"
