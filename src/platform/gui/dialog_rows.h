#pragma once
// A row of push buttons beside each other in a dialog, each registered under its id (so that
// code and tests reach it as the dialog's item) and answering its own action when clicked.

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <functional>
#include <initializer_list>

#include "platform/gui/dialog.h"

namespace vuvoze {

struct DialogRowButton {
  int id;
  QString text;
  std::function<void()> clicked;
};

inline void AddButtonRow(CDialog& dialog, QBoxLayout* layout, std::initializer_list<DialogRowButton> buttons) {
  auto* row = new QHBoxLayout;
  for (const DialogRowButton& b : buttons) {
    auto* button = new QPushButton(b.text, &dialog);
    dialog.AddItem(b.id, button);
    row->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &dialog, [clicked = b.clicked] { clicked(); });
  }
  layout->addLayout(row);
}

}  // namespace vuvoze
