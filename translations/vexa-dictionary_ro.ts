<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ro_RO">
<context>
    <name>NoDictionary</name>
    <message>
        <location filename="../app/no_dictionary.cpp" line="11" />
        <source>No dictionary was found. Vexa Dictionary looks for re.dat and er.dat (with their .dx files) in:
%1

To add one, copy the dictionary files into one of these folders, or build them from a dictionary file with:
vexa-table mkdict --en-ro FILE --out FOLDER</source>
        <translation>Nu s-a găsit niciun dicționar. Vexa Dictionary caută re.dat și er.dat (cu fișierele lor .dx) în:
%1

Pentru a adăuga unul, copiați fișierele dicționarului într-unul dintre aceste dosare sau construiți-le dintr-un fișier de dicționar cu:
vexa-table mkdict --en-ro FIȘIER --out DOSAR</translation>
    </message>
    <message>
        <location filename="../app/no_dictionary.cpp" line="24" />
        <source>Vexa Dictionary</source>
        <translation>Vexa Dictionary</translation>
    </message>
</context>
<context>
    <name>TdlgDicAbout</name>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="38" />
        <source>Build: %1</source>
        <translation>Versiune construită: %1</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="110" />
        <source>About</source>
        <translation>Despre</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="129" />
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="161" />
        <source>Dictionaries:</source>
        <translation>Dicționare:</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="172" />
        <source>No program on this desktop opens %1. The address has been copied to the clipboard.</source>
        <translation>Niciun program de pe acest desktop nu deschide %1. Adresa a fost copiată în clipboard.</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="186" />
        <source>Free to share</source>
        <translation>Liber de distribuit</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="188" />
        <source>Author : the Vexa Dictionary team</source>
        <translation>Autor : echipa Vexa Dictionary</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="192" />
        <source>E-mail    :</source>
        <translation>E-mail    :</translation>
    </message>
    <message>
        <location filename="../app/dlg_dic_about.cpp" line="201" />
        <source>URL       :</source>
        <translation>URL       :</translation>
    </message>
</context>
<context>
    <name>TdlgDictionaries</name>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Dictionaries</source>
        <translation>Dicționare</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Name</source>
        <translation>Nume</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Kind</source>
        <translation>Fel</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Headwords</source>
        <translation>Cuvinte-titlu</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>On</source>
        <translation>Activ</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>&amp;Add…</source>
        <translation>&amp;Adaugă…</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>&amp;Remove</source>
        <translation>&amp;Elimină</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>&amp;Up</source>
        <translation>&amp;Sus</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>&amp;Down</source>
        <translation>&amp;Jos</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Cancel</source>
        <translation>Anulează</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Found on this computer (double click to add):</source>
        <translation>Găsite pe acest calculator (dublu clic pentru a adăuga):</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Rebuilding the dictionaries…</source>
        <translation>Se refac dicționarele…</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>The dictionaries are rebuilt.</source>
        <translation>Dicționarele sunt refăcute.</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Cancelled: the dictionaries are as they were.</source>
        <translation>Anulat: dicționarele au rămas cum erau.</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Not changed: %1</source>
        <translation>Neschimbat: %1</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Kind of dictionary</source>
        <translation>Felul dicționarului</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>%1 does not say its languages. Its kind:</source>
        <translation>%1 nu își spune limbile. Felul său:</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Add dictionaries</source>
        <translation>Adaugă dicționare</translation>
    </message>
    <message>
        <location filename="../app/dlg_dictionaries.cpp" line="1" />
        <source>Dictionaries (*.ifo *.index *.dsl *.dsl.dz *.xdxf *.tsv *.txt);;All files (*)</source>
        <translation>Dicționare (*.ifo *.index *.dsl *.dsl.dz *.xdxf *.tsv *.txt);;Toate fișierele (*)</translation>
    </message>
</context>
<context>
    <name>TdlgEntryList</name>
    <message>
        <location filename="../app/dlg_entry_list.cpp" line="1" />
        <source>Filter</source>
        <translation>Filtru</translation>
    </message>
    <message>
        <location filename="../app/dlg_entry_list.cpp" line="1" />
        <source>Entries</source>
        <translation>Intrări</translation>
    </message>
    <message>
        <location filename="../app/dlg_entry_list.cpp" line="1" />
        <source>&amp;Remove</source>
        <translation>&amp;Elimină</translation>
    </message>
    <message>
        <location filename="../app/dlg_entry_list.cpp" line="1" />
        <source>C&amp;lear</source>
        <translation>&amp;Golește tot</translation>
    </message>
</context>
<context>
    <name>TfrmDicMain</name>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>&amp;History…</source>
        <translation>&amp;Istoric…</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>&amp;Favourites…</source>
        <translation>&amp;Favorite…</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>&amp;Keep a history</source>
        <translation>&amp;Păstrează un istoric</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>History</source>
        <translation>Istoric</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>Favourites</source>
        <translation>Favorite</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>Export &amp;CSV…</source>
        <translation>Exportă &amp;CSV…</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>Export &amp;TSV…</source>
        <translation>Exportă &amp;TSV…</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>Export the favourites</source>
        <translation>Exportă favoritele</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>CSV files (*.csv)</source>
        <translation>Fișiere CSV (*.csv)</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>TSV files (*.tsv)</source>
        <translation>Fișiere TSV (*.tsv)</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_lists.cpp" line="1" />
        <source>The favourites could not be written to %1.</source>
        <translation>Favoritele nu au putut fi scrise în %1.</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="1" />
        <source>&amp;Dictionaries…</source>
        <translation>&amp;Dicționare…</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_desktop.cpp" line="39" />
        <source>Restore</source>
        <translation>Restaurează</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_desktop.cpp" line="44" />
        <location filename="../app/frm_dic_main_layout.cpp" line="172" />
        <source>Close</source>
        <translation>Închide</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_forms.cpp" line="59" />
        <location filename="../app/frm_dic_main_forms.cpp" line="63" />
        <location filename="../app/frm_dic_main_forms.cpp" line="64" />
        <source>Did you mean</source>
        <translation>Poate ați vrut să scrieți</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_forms.cpp" line="141" />
        <source>No entry begins with “%1”</source>
        <translation>Niciun cuvânt-titlu nu începe cu „%1”</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="139" />
        <source>&amp;Search</source>
        <translation>&amp;Caută</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="140" />
        <source>Search</source>
        <translation>Caută</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="142" />
        <source>The list goes to the first entry that begins with the typed text</source>
        <translation>Lista merge la primul cuvânt-titlu care începe cu textul scris</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="151" />
        <source>&amp;RO -&gt; EN</source>
        <translation>&amp;RO -&gt; EN</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="152" />
        <location filename="../app/frm_dic_main_layout.cpp" line="153" />
        <source>Romanian -&gt; English</source>
        <translation>Română -&gt; engleză</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="155" />
        <source>&amp;EN  -&gt; RO</source>
        <translation>&amp;EN  -&gt; RO</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="156" />
        <location filename="../app/frm_dic_main_layout.cpp" line="157" />
        <source>English -&gt; Romanian</source>
        <translation>Engleză -&gt; română</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="166" />
        <source>Stay On Top</source>
        <translation>Mereu deasupra</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="170" />
        <source>About</source>
        <translation>Despre</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="185" />
        <source>Entries</source>
        <translation>Intrări</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="187" />
        <source>The dictionary's headwords and translations; Up, Down, Page Up and Page Down move in it from the search box</source>
        <translation>Cuvintele-titlu și traducerile dicționarului; săgețile sus și jos, Page Up și Page Down se mișcă prin ele din caseta de căutare</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="199" />
        <source>Article</source>
        <translation>Articol</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="200" />
        <source>The selected entry's whole article</source>
        <translation>Articolul întreg al intrării selectate</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="209" />
        <location filename="../app/frm_dic_main_layout.cpp" line="213" />
        <source>Romanian</source>
        <translation>Română</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_layout.cpp" line="210" />
        <location filename="../app/frm_dic_main_layout.cpp" line="212" />
        <source>English</source>
        <translation>Engleză</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="53" />
        <location filename="../app/frm_dic_main_menu.cpp" line="74" />
        <source>Menu</source>
        <translation>Meniu</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="58" />
        <source>&amp;Help</source>
        <translation>&amp;Ajutor</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_zoom.cpp" line="0" />
        <source>&amp;Zoom</source>
        <translation>&amp;Mărime</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_zoom.cpp" line="0" />
        <source>Zoom &amp;In</source>
        <translation>&amp;Mărește</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_zoom.cpp" line="0" />
        <source>Zoom &amp;Out</source>
        <translation>Mi&amp;cșorează</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_zoom.cpp" line="0" />
        <source>&amp;Normal Size</source>
        <translation>Mărime &amp;normală</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="62" />
        <source>&amp;About</source>
        <translation>&amp;Despre</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="65" />
        <source>&amp;Close</source>
        <translation>Înc&amp;hide</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="73" />
        <source>Menu (F10)</source>
        <translation>Meniu (F10)</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="75" />
        <source>Opens the menu; F10 or Alt opens it from the keyboard</source>
        <translation>Deschide meniul; F10 sau Alt îl deschid de la tastatură</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_search.cpp" line="65" />
        <source>&amp;Search in the articles</source>
        <translation>&amp;Caută în articole</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_search.cpp" line="75" />
        <source>Articles found</source>
        <translation>Articole găsite</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_search.cpp" line="126" />
        <source>%1: every article is read, which is slow</source>
        <translation>%1: se citește fiecare articol, ceea ce e lent</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_favourites.cpp" line="29" />
        <source>Add to the favourites or remove (Ctrl+D)</source>
        <translation>Adaugă la favorite sau scoate (Ctrl+D)</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_favourites.cpp" line="30" />
        <location filename="../app/frm_dic_main_favourites.cpp" line="32" />
        <source>Favourite</source>
        <translation>Favorit</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="83" />
        <source>Interface &amp;Language</source>
        <translation>&amp;Limba interfeței</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="88" />
        <source>As the &amp;Desktop</source>
        <translation>Ca &amp;desktopul</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="100" />
        <source>The interface shows in the chosen language from the next start of the program.</source>
        <translation>Interfața va apărea în limba aleasă de la următoarea pornire a programului.</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="148" />
        <source>Vexa Dictionary Help</source>
        <translation>Ajutor Vexa Dictionary</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_menu.cpp" line="152" />
        <source>User guide</source>
        <translation>Ghidul utilizatorului</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_popup.cpp" line="30" />
        <source>Look Up Selected Words</source>
        <translation>Caută cuvintele selectate</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_popup.cpp" line="32" />
        <source>Look Up Words Copied Twice</source>
        <translation>Caută cuvintele copiate de două ori</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_speech.cpp" line="28" />
        <source>Speak the headword (F8)</source>
        <translation>Rostește cuvântul-titlu (F8)</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_speech.cpp" line="29" />
        <location filename="../app/frm_dic_main_speech.cpp" line="34" />
        <source>Speak the headword</source>
        <translation>Rostește cuvântul-titlu</translation>
    </message>
    <message>
        <location filename="../app/frm_dic_main_speech.cpp" line="30" />
        <source>Says the shown headword aloud in its language</source>
        <translation>Rostește cu voce tare cuvântul-titlu afișat, în limba lui</translation>
    </message>
</context>
<context>
    <name>TfrmWordPopup</name>
    <message>
        <location filename="../app/frm_word_popup.cpp" line="96" />
        <source>Open in the dictionary</source>
        <translation>Deschide în dicționar</translation>
    </message>
    <message>
        <location filename="../app/frm_word_popup.cpp" line="97" />
        <source>Headword</source>
        <translation>Cuvânt-titlu</translation>
    </message>
    <message>
        <location filename="../app/frm_word_popup.cpp" line="98" />
        <source>Translation</source>
        <translation>Traducere</translation>
    </message>
    <message>
        <location filename="../app/frm_word_popup.cpp" line="99" />
        <source>Article</source>
        <translation>Articol</translation>
    </message>
    <message>
        <location filename="../app/frm_word_popup.cpp" line="108" />
        <location filename="../app/frm_word_popup.cpp" line="109" />
        <source>Speak the headword</source>
        <translation>Rostește cuvântul-titlu</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../app/main.cpp" line="22" />
        <source>usage: vexa-dictionary [--tray] [--popup WORD] [FILE...] | --version | --help

Romanian &lt;-&gt; English dictionary window. The dictionaries re.dat/re.dx and
er.dat/er.dx are taken from your own library (vexa-table library) when it has
them, else looked for beside the program, else in its installed data
folder (../share/vexa-dictionary from the program's folder); with neither
the program says where it looked and ends with exit code 0. A second start
hands over to the running window and ends with exit code 1.

  FILE...       add these dictionary sources to your library (a running window
                adds them)
  --tray        start hidden in the notification area, serving the word popup
  --popup WORD  show WORD's entry in the popup beside the mouse pointer; a running
                window shows it, else the program starts hidden in the
                notification area and shows it
  --version     print the program's name and version and end
  --help        print this text and end
</source>
        <translation>utilizare: vexa-dictionary [--tray] [--popup CUVÂNT] [FIȘIER...] | --version | --help

Fereastra dicționarului român &lt;-&gt; englez. Dicționarele re.dat/re.dx și
er.dat/er.dx sunt luate din biblioteca dumneavoastră (vexa-table library) când
le are, altfel sunt căutate lângă program, altfel în dosarul său de date
instalat (../share/vexa-dictionary din dosarul programului); fără niciunul,
programul spune unde a căutat și se încheie cu codul de ieșire 0. A doua
pornire predă ferestrei care rulează deja și se încheie cu codul de ieșire 1.

  FIȘIER...       adaugă aceste surse de dicționar în biblioteca dumneavoastră (o
                  fereastră care rulează le adaugă)
  --tray          pornește ascuns în zona de notificare, pentru fereastra mică
  --popup CUVÂNT  arată intrarea lui CUVÂNT în fereastra mică de lângă cursorul
                  mouse-ului; o fereastră care rulează o arată, altfel programul
                  pornește ascuns în zona de notificare și o arată
  --version       afișează numele și versiunea programului și se încheie
  --help          afișează acest text și se încheie
</translation>
    </message>
</context>
</TS>