/*
 * Calvenor's skin: a Qt style sheet for the main window.
 *
 * Calm surfaces in the button-face colour, fields for what the user types or lists in the base
 * colour, and one blue accent for focus rules. Every colour a text stands on comes from the
 * palette together with that text's own colour (window and window text, button and button text,
 * base and text, highlight and highlighted text), so the window reads as well under a dark or a
 * high-contrast style as under a light one, and a disabled control takes the style's own
 * disabled text. The program sets the window-text colours of the surfaces to the button text
 * before it applies this sheet. Every control keeps the position and size the window gives it;
 * the sheet only changes colours, borders and corners.
 *
 *   accent       #2f6fbd   focus and hover rules (never behind text)
 */

QWidget#Form1, QWidget#Form1Design {
    background-color: palette(window);
}

QToolTip {
    background-color: #fdfdf6;
    color: #1f2933;
    border: 1px solid #b8c2cc;
    padding: 3px 5px;
}

/* Frames: a rule in the palette's mid tone with rounded corners; the title sits on the rule. */
QGroupBox {
    background-color: palette(window);
    border: 1px solid palette(mid);
    border-radius: 6px;
    margin-top: 8px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
}

QRadioButton, QCheckBox {
    background-color: palette(window);
    spacing: 5px;
}

/* Push buttons: flat in the button colour, outlined in the accent when the pointer or the focus
   is on them, in the palette's light tone while pressed. */
QPushButton {
    background-color: palette(button);
    border: 1px solid palette(mid);
    border-radius: 5px;
    padding: 2px 6px;
}

QPushButton:hover {
    border-color: #6f9bd1;
}

QPushButton:pressed {
    background-color: palette(midlight);
}

QPushButton:focus {
    border: 2px solid #2f6fbd;
    padding: 1px 5px;
}

/* Fields the user types in. */
QLineEdit {
    background-color: palette(base);
    border: 1px solid palette(mid);
    border-radius: 4px;
    padding: 1px 4px;
}

QLineEdit:hover {
    border-color: #6f9bd1;
}

QLineEdit:focus {
    border: 1px solid #2f6fbd;
}

/* The file list; a selected entry is drawn in the palette's highlight and highlighted text. */
QTreeView#ListView1 {
    background-color: palette(base);
    border: 1px solid palette(mid);
    border-radius: 4px;
}

QTreeView#ListView1:focus {
    border-color: #2f6fbd;
}

QTreeView#ListView1::item {
    border: 0px;
    padding: 2px 4px;
}

QTreeView#ListView1::item:selected {
    background-color: palette(highlight);
    color: palette(highlighted-text);
}

/* The header, and the part of it beside the column, in the button colours. */
QHeaderView {
    background-color: palette(button);
}

QHeaderView::section {
    background-color: palette(button);
    border: none;
    border-right: 1px solid palette(mid);
    border-bottom: 1px solid palette(mid);
    padding: 2px 6px;
}

/* The progress bar: a track in the base colour, the done part in a light accent that dark and
   light caption colours both read on, the caption on top. */
QProgressBar {
    background-color: palette(base);
    border: 1px solid palette(mid);
    border-radius: 5px;
    text-align: center;
}

QProgressBar::chunk {
    background-color: palette(midlight);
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
