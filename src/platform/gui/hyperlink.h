#pragma once
// A static text drawn as a link (blue, underlined, a hand cursor over it) that opens a web or
// mail address when clicked: the About and dealers dialogs use it.
//
// A click opens only when the button is released over the control it went down on. The
// address opened is the one set with SetLink, else the control's own text, which becomes a
// mail address ("mailto:") when it holds an at sign. Opening goes through the installed user
// interface (Ui().OpenAddress), so the desktop's browser or mail program takes it.

#include <QLabel>
#include <string>

namespace vuvoze {

class CHyperLink : public QLabel {
 public:
  explicit CHyperLink(const QString& text, QWidget* parent = nullptr);

  void SetLink(const QString& address) { m_strLink = address; }
  const QString& Link() const { return m_strLink; }
  // What a click opens (see above).
  std::string Target() const;
  bool IsPressed() const { return m_bPressed; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString m_strLink;
  bool m_bPressed = false;
};

}  // namespace vuvoze
