#pragma once

class QObject;

// The sender every event handler of the layer is given.
using TObject = QObject;
