// The about dialog: the program's name and version, its picture, the build
// month, the distribution terms, the author and two links (mail, web page).
// Enter and Escape close it with the result Accepted; it has no close box.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>

class QGroupBox;

class TdlgDicAbout : public QDialog {
  Q_OBJECT

 public:
  // owner: the window the dialog is centred over when shown.
  explicit TdlgDicAbout(QWidget* owner);

  void setVisible(bool visible) override;
  // Escape closes with the same result as the button.
  void reject() override { accept(); }

 private:
  void BuildHeader(QGroupBox* box);
  void BuildLinks(QGroupBox* box);
  int BuildCredits(QGroupBox* box);
  void GrowToContent(int extraHeight);
  void LinkOpenFailed(const QString& target);
  void CentreOverOwner();
};

// The program's 48 x 48 picture on a transparent ground (app/icons, the picture the
// desktop entry's icon shows too).
QPixmap DictionaryPicture();

// The same picture at 48, 128 and 256 pixels: the icon of the window and of the tray.
QIcon DictionaryIcon();

// The mail and web addresses this build was made with.
QString AboutMailAddress();
QString AboutWebAddress();
