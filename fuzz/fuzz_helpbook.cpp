// The Help folder as the help viewer reads it: the contents and index files, and a page's
// title and text (the search reads every page). The input is each of them in turn.

#include "FuzzSupport.h"

#include "app/HelpBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    Fuzz::writeScratch(QStringLiteral("uhtoc.xml"), data);
    Fuzz::writeScratch(QStringLiteral("uhindex.xml"), data);
    Fuzz::writeScratch(QStringLiteral("page.htm"), data);
    HelpBook book;
    book.load(Fuzz::scratch().path());
    book.search(QStringLiteral("radio z6"));
    for (const QString& page : book.pages())
        book.pageTitle(page);
    HelpBook::htmlToText(QString::fromLatin1(data));
    return 0;
}
