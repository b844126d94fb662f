#pragma once

#include "exportoptions.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QSpinBox;

// Asks what an exported or printed map carries: its scale, the coordinate
// rulers and the notes list. For printing it also offers to fit the map to
// the page, which disables the scale.
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose
    {
        Export,
        Print
    };

    ExportOptionsDialog(QWidget *parent, Purpose purpose, const ExportOptions &options,
                        bool fittopage = true);

    ExportOptions options() const;
    // Printing only: the map scaled to one page.
    bool fittopage() const;

    int exec_() { return exec(); }

    QSpinBox *scalebox = nullptr;
    QCheckBox *rulersbox = nullptr;
    QCheckBox *notesbox = nullptr;
    QCheckBox *fitbox = nullptr; // null when exporting
    QDialogButtonBox *buttonbox = nullptr;
};
