#pragma once

// The editor's "Импорт..." and "Экспорт..." commands on the open dictionary.
//
// Import: the user picks a TSV or CSV file; it is read and parsed on a
// thread of its own under a progress dialog whose cancel leaves the
// dictionary as it was. When words of the file are already in the
// dictionary, the user chooses to replace their translations, keep them, or
// stop. Then the terms go in, the document is marked modified, the list is
// refilled and a summary names the added, replaced and skipped lines and the
// line numbers of bad ones.
//
// Export: the whole dictionary, in the list's order, to a TSV or CSV file
// (by the chosen name's extension), written by a safe save.
class CDictionaryDoc;
class CDictionarySrchView;
class QWidget;

void RunTermImport(CDictionaryDoc& doc, CDictionarySrchView* view, QWidget* parent);
void RunTermExport(CDictionaryDoc& doc, CDictionarySrchView* view);
