// The default error report: an exception a handler lets through is shown, not lost,
// and the program goes on.
#include <QMessageBox>
#include <QtTest>
#include <stdexcept>

#include "offscreen_main.h"
#include "platform/ui/exception_report.h"

class TestExceptionReport : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { SetExceptionReport({}); }

  void anEscapingExceptionReachesTheReport() {
    QStringList shown;
    SetExceptionReport([&](const QString& message) { shown << message; });
    bool after = false;
    RunReportingExceptions([] { throw std::runtime_error("Cannot read file"); });
    after = true;
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot read file")});
    QVERIFY(after);
  }

  void anActionThatSucceedsReportsNothing() {
    QStringList shown;
    SetExceptionReport([&](const QString& message) { shown << message; });
    int runs = 0;
    RunReportingExceptions([&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(shown.isEmpty());
  }

  void theDefaultReportIsAMessageBoxWithTheMessage() {
    QString shownText;
    QTimer closer;  // closes the modal box as soon as it is up
    connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) shownText = box->text();
        modal->close();
      }
    });
    closer.start(10);
    HandleException(std::runtime_error("Record deleted"));
    QCOMPARE(shownText, QStringLiteral("Record deleted"));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestExceptionReport)
#include "tst_exception_report.moc"
