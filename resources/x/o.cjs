/*
 * Calvenor's skin: a Qt style sheet for the main window.
 *
 * Calm neutral surfaces in the button-face colour, white fields for what the user types or
 * lists, and one blue accent for focus, selection and progress. Every control keeps the
 * position and size the window gives it; the sheet only changes colours, borders and corners.
 *
 *   ink          #1f2933   text
 *   muted ink    #52606d   frame titles
 *   rule         #b8c2cc   borders at rest
 *   accent       #2f6fbd   focus, selection, pressed
 *   accent tint  #dce8f7   hover
 *   disabled     #9aa5b1   text of controls that cannot be used
 */

QWidget#Form1 {
    background-color: palette(button);
    color: #1f2933;
}

QToolTip {
    background-color: #fdfdf6;
    color: #1f2933;
    border: 1px solid #b8c2cc;
    padding: 3px 5px;
}

/* Frames: a light rule with rounded corners; the title sits on the rule. */
QGroupBox {
    background-color: palette(button);
    border: 1px solid #b8c2cc;
    border-radius: 6px;
    margin-top: 8px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
    color: #52606d;
}

QRadioButton {
    background-color: palette(button);
    color: #1f2933;
    spacing: 5px;
}

QRadioButton:hover {
    color: #1d4f91;
}

QRadioButton:focus {
    color: #2f6fbd;
}

QRadioButton:disabled {
    color: #9aa5b1;
}

/* Push buttons: raised by a soft gradient, flattened when pressed. */
QPushButton {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #e9edf2);
    color: #1f2933;
    border: 1px solid #aeb8c4;
    border-radius: 5px;
    padding: 2px 6px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f3f8fe, stop: 1 #dce8f7);
    border-color: #6f9bd1;
}

QPushButton:pressed {
    background-color: #c8daf1;
    border-color: #2f6fbd;
}

QPushButton:focus {
    border: 2px solid #2f6fbd;
    padding: 1px 5px;
}

QPushButton:disabled {
    background-color: #eef1f4;
    color: #9aa5b1;
    border-color: #d3d9e0;
}

/* Fields the user types in. */
QLineEdit {
    background-color: #ffffff;
    color: #1f2933;
    border: 1px solid #aeb8c4;
    border-radius: 4px;
    padding: 1px 4px;
    selection-background-color: #2f6fbd;
    selection-color: #ffffff;
}

QLineEdit:hover {
    border-color: #6f9bd1;
}

QLineEdit:focus {
    border: 1px solid #2f6fbd;
    background-color: #fbfdff;
}

QLineEdit:disabled {
    background-color: #eef1f4;
    color: #9aa5b1;
}

/* The file list. */
QTreeView#ListView1 {
    background-color: #ffffff;
    color: #1f2933;
    border: 1px solid #aeb8c4;
    border-radius: 4px;
    selection-background-color: #2f6fbd;
    selection-color: #ffffff;
}

QTreeView#ListView1:focus {
    border-color: #2f6fbd;
}

QTreeView#ListView1::item {
    border: 0px;
    padding: 2px 4px;
    color: #1f2933;
}

QTreeView#ListView1::item:hover {
    background-color: #eef4fb;
    color: #1f2933;
}

QTreeView#ListView1::item:selected {
    background-color: #2f6fbd;
    color: #ffffff;
}

QHeaderView::section {
    background-color: #e4e9ef;
    color: #1f2933;
    border: none;
    border-right: 1px solid #c5ced8;
    border-bottom: 1px solid #c5ced8;
    padding: 2px 6px;
}

/* The progress bar: a pale track, the done part in a light accent, the caption on top. */
QProgressBar {
    background-color: #ffffff;
    color: #1f2933;
    border: 1px solid #aeb8c4;
    border-radius: 5px;
    text-align: center;
}

QProgressBar::chunk {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #a9c9ef, stop: 1 #86b1e6);
    border-radius: 4px;
}

/*
 * Scroll bars: an arrow button at each end and the handle on the track between them. The
 * bar's margin keeps the track clear of the buttons, so the handle never covers an arrow and
 * can be grabbed along its whole length.
 */
QScrollBar:vertical {
    background-color: #f1f3f6;
    border: none;
    width: 15px;
    margin: 15px 0 15px 0;
}

QScrollBar:horizontal {
    background-color: #f1f3f6;
    border: none;
    height: 15px;
    margin: 0 15px 0 15px;
}

QScrollBar::handle:vertical {
    background-color: #c3ccd6;
    border-radius: 3px;
    min-height: 20px;
    margin: 0px 3px;
}

QScrollBar::handle:horizontal {
    background-color: #c3ccd6;
    border-radius: 3px;
    min-width: 20px;
    margin: 3px 0px;
}

QScrollBar::handle:hover, QScrollBar::handle:pressed {
    background-color: #9fb0c3;
}

QScrollBar::sub-line, QScrollBar::add-line {
    background-color: #e4e9ef;
    border: 1px solid #d3d9e0;
    subcontrol-origin: margin;
}

QScrollBar::sub-line:hover, QScrollBar::add-line:hover {
    background-color: #dce8f7;
}

QScrollBar::sub-line:pressed, QScrollBar::add-line:pressed {
    background-color: #c8daf1;
}

QScrollBar::sub-line:vertical {
    height: 13px;
    subcontrol-position: top;
}

QScrollBar::add-line:vertical {
    height: 13px;
    subcontrol-position: bottom;
}

QScrollBar::sub-line:horizontal {
    width: 13px;
    subcontrol-position: left;
}

QScrollBar::add-line:horizontal {
    width: 13px;
    subcontrol-position: right;
}

QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}

/* The arrows, drawn by scripts/draw_skin_arrows.py; "skin:" is the folder of this file. */
QScrollBar::up-arrow:vertical {
    image: url(skin:up.png);
}

QScrollBar::down-arrow:vertical {
    image: url(skin:down.png);
}

QScrollBar::left-arrow:horizontal {
    image: url(skin:left.png);
}

QScrollBar::right-arrow:horizontal {
    image: url(skin:right.png);
}
