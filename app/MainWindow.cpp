#include "MainWindow.h"

TQuillonForm::TQuillonForm(QWidget* parent) : QMainWindow(parent) {}

TQuillonForm::~TQuillonForm() = default;
