#pragma once
// What a program's window does when another program asks it to come forward.

class QWidget;

// Brings a window to the front as far as the window system lets a program do so.
void BringWindowForward(QWidget* window);
