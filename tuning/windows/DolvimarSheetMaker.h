#pragma once

class CMainFrame;
class IDolvimarOperation;
class IDolvimarSheet;

// The recipe-tuning wizard the QV program opens for its operation: the
// real design over the program folder and the real dialogs. The sheet
// deletes itself once its window is gone.
IDolvimarSheet* CreateDolvimarSheet(IDolvimarOperation& operation, CMainFrame& frame);
