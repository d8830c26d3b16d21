#include "Texts.h"

#include <cstddef>

namespace kelvane::cli {

namespace {

struct Entry {
    Text id;
    const char* english;
    const char* italian;
};

// Where coreutils says the same thing, the words are those it prints in each
// language; quoted values stand in '' in English and in "" in Italian, as it
// quotes them.
constexpr Entry Table[] = {
    {Text::TryHelp, "Try '%1 --help' for more information.",
     "Usare \"%1 --help\" per ulteriori informazioni."},
    {Text::Quoted, "'%1'", "\"%1\""},
    {Text::UnrecognizedOption, "unrecognized option '%1'", "opzione non riconosciuta \"%1\""},
    {Text::AmbiguousOption, "option '%1' is ambiguous; possibilities:%2",
     "l'opzione \"%1\" è ambigua; possibilità:%2"},
    {Text::NoArgumentAllowed, "option '%1' doesn't allow an argument",
     "l'opzione \"%1\" non accetta argomenti"},
    {Text::ArgumentRequired, "option '%1' requires an argument",
     "l'opzione \"%1\" richiede un argomento"},
    {Text::LetterArgumentRequired, "option requires an argument -- '%1'",
     "l'opzione richiede un argomento -- \"%1\""},
    {Text::InvalidOption, "invalid option -- '%1'", "opzione non valida -- \"%1\""},
    {Text::MeaningfulOnlyInCheck, "the %1 option is meaningful only when verifying checksums",
     "l'opzione %1 ha significato solo quando si stanno verificando i codici di controllo"},
    {Text::MeaninglessInCheck, "the %1 option is meaningless when verifying checksums",
     "l'opzione %1 non ha significato quando si stanno verificando i codici di controllo"},
    {Text::MutuallyExclusive, "options %1 and %2 are mutually exclusive",
     "le opzioni %1 e %2 si escludono a vicenda"},
    {Text::InvalidAlgorithm, "invalid argument '%1' for '--algorithm'\nValid arguments are:%2",
     "argomento \"%1\" non valido per \"--algorithm\"\nSono argomenti validi:%2"},
    {Text::InvalidJobs, "invalid number of jobs: '%1'", "numero di thread non valido: \"%1\""},
    {Text::InvalidReaders, "invalid number of readers: '%1'",
     "numero di lettori non valido: \"%1\""},
    {Text::MissingOperand, "missing operand: --recursive lists DIR and FILE operands",
     "operando mancante: --recursive elenca gli operandi DIR e FILE"},
    {Text::ExtraOperand, "extra operand '%1'", "operando \"%1\" in più"},
    {Text::ModesInCheck, "the --binary and --text options are meaningless when verifying checksums",
     "le opzioni --binary e --text non hanno significato quando si stanno verificando i codici "
     "di controllo"},
    {Text::TagWithText, "--tag does not support --text mode",
     "--tag non supporta la modalità --text"},
    {Text::CompareNeedsOne, "--compare needs one input and one algorithm",
     "--compare richiede un solo input e un solo algoritmo"},

    {Text::Usage, "Usage: ", "Uso: "},
    {Text::UsageOr, "  or:  ", "  o: "},
    {Text::UsageFiles, "[OPTION]... [FILE]...", "[OPZIONE]... [FILE]..."},
    {Text::UsageDirectory, "[-a ALGORITHM] --directory DIR [--recursive]",
     "[-a ALGORITMO] --directory DIR [--recursive]"},
    {Text::UsageListing, "[OPTION]... -r DIR|FILE...", "[OPZIONE]... -r DIR|FILE..."},
    {Text::UsageString, "[-a ALGORITHM] --string TEXT", "[-a ALGORITMO] --string TESTO"},
    {Text::UsageCheck, "--check [OPTION]... [--unlisted DIR] [SUMSFILE]...",
     "--check [OPZIONE]... [--unlisted DIR] [FILECODICI]..."},
    {Text::Description,
     R"(Compute and check MD5, SHA-1, SHA-2, RIPEMD-160 and CRC-32 digests of files,
folders and strings.

With no FILE, or when FILE is -, read standard input.

Mandatory arguments to long options are mandatory for short options too.)",
     R"(Calcola e verifica i digest MD5, SHA-1, SHA-2, RIPEMD-160 e CRC-32 di file,
cartelle e stringhe.

Senza FILE, o quando FILE è -, legge lo standard input.

Gli argomenti obbligatori per le opzioni lunghe lo sono anche per quelle brevi.)"},
    {Text::Footer,
     R"(Algorithms: MD5, SHA-1, SHA-256 (the default), SHA-384, SHA-512, RIPEMD-160
(also RMD160) and CRC-32, in any letter case, with or without the hyphen.
Several at once (-a md5,sha256) are computed in one read, one line each,
each on a thread of its own from 1 MiB of a file on.
Not offered: BLAKE2, SHA-3, SM3, SHA-224, --length, --base64, ed2k and
magnet links.

A folder digest is the digest of its files' bytes, one after another, in
descending byte order of their names within each folder, sub-folders walked
in their place; names do not enter it. Its definition is folder-digest.md,
beside the program in the release archives, and in /usr/share/doc/kelvane-sum
when installed from the Debian package.
-r DIR... lists each of DIR's files in that order, one line each, its name
DIR/NAME with '/' on every system (on Windows DIR's part too: .\tree is
written ./tree): the listing shows which file changed a folder digest.
Write it outside the tree, or it lists itself.

--check reads these lines, blanks before them ignored:
  900150983cd24fb0d6963f7d28e17f72  a           md5sum, sha*sum, rhash
  900150983cd24fb0d6963f7d28e17f72 *a           the same with -b
  900150983cd24fb0d6963f7d28e17f72 a            one blank (when the file's
                                                first such line has one)
  MD5 (a) = 900150983cd24fb0d6963f7d28e17f72    --tag, rhash --bsd
  MD5(a)= 900150983cd24fb0d6963f7d28e17f72      openssl dgst (also its tags
                                                SHA2-256, RIPEMD-160, ...)
  a 352441C2 900150983CD24FB0D6963F7D28E17F72   rhash --sfv
  a  352441c2  900150983cd24fb0d6963f7d28e17f72  rhash, several algorithms
  MD5-DIR (d) = HEX, MD5-TREE (d) = HEX         kelvane-sum --directory
  900150983cd24fb0d6963f7d28e17f72 alone        a sidecar a.md5: checks a
                                                beside it (.sha256 and so on)
  %%%% HASHDEEP-1.0 and its columns             hashdeep
  SHA256 hash of a:, then the digest            certutil -hashfile (English)
  Algorithm Hash Path, or Algorithm : lines     Get-FileHash
  any of these clearsigned                      gpg --clearsign (the signature
                                                is not verified: gpg --verify)
Digests in either letter case. Untagged, the algorithm comes from -a or from
the digest's length (40 digits: SHA-1 or RIPEMD-160; 128: SHA-512); several
digests on a line stand in rhash's order (CRC-32, MD5, SHA-1, RIPEMD-160,
SHA-256, SHA-384, SHA-512), each checked. A UTF-8 byte-order mark is
skipped, UTF-16 read after its byte-order mark, refused without one. An
absolute path that does not exist is looked for beside the sums file, its
longest tail that exists there. A name - is standard input, except in a
sums file read from it. Of --quiet, --status and --warn the last one holds.
With --unlisted DIR, each file under DIR that no line lists is reported as
NAME: NEW (exit status 1 at least): a listing made by -r then checks a whole
tree, changed, removed and added files; what the walk cannot read is
reported as -r reports it (exit status 2), never as NEW. Names are compared
as -r writes them, ./ parts, doubled and trailing separators left out.

Messages are in Italian where the user's language is Italian; scripts that
read them set LC_ALL=C, or read the exit status.

Exit status:
  0  all well
  1  a digest did not match; a sums file without a properly formatted line,
     with an improperly formatted one under --strict, or of which nothing
     was verified under --ignore-missing
  2  a usage error, an input that could not be read, or output that could
     not be written; 2 wins when both happen (coreutils gives 1 for all))",
     R"(Algoritmi: MD5, SHA-1, SHA-256 (predefinito), SHA-384, SHA-512, RIPEMD-160
(anche RMD160) e CRC-32, in maiuscolo o minuscolo, con o senza il trattino.
Più algoritmi insieme (-a md5,sha256) sono calcolati in una sola lettura, una
riga ciascuno, ognuno su un thread proprio da 1 MiB di un file in su.
Non offerti: BLAKE2, SHA-3, SM3, SHA-224, --length, --base64, link ed2k e
magnet.

Il digest di una cartella è il digest dei byte dei suoi file, uno dopo
l'altro, in ordine decrescente dei byte dei nomi in ogni cartella, le
sottocartelle percorse al loro posto; i nomi non vi entrano. La definizione è
folder-digest.md, accanto al programma negli archivi della release, e in
/usr/share/doc/kelvane-sum se installato dal pacchetto Debian.
-r DIR... elenca ogni file di DIR in quell'ordine, una riga ciascuno, col nome
DIR/NOME con '/' su ogni sistema (su Windows anche nella parte di DIR: .\tree
è scritto ./tree): l'elenco mostra quale file ha cambiato il digest di una
cartella. Va scritto fuori dall'albero, o elenca se stesso.

--check legge queste righe, ignorando gli spazi prima di esse:
  900150983cd24fb0d6963f7d28e17f72  a           md5sum, sha*sum, rhash
  900150983cd24fb0d6963f7d28e17f72 *a           lo stesso con -b
  900150983cd24fb0d6963f7d28e17f72 a            uno spazio (quando la prima
                                                riga di questo tipo ne ha uno)
  MD5 (a) = 900150983cd24fb0d6963f7d28e17f72    --tag, rhash --bsd
  MD5(a)= 900150983cd24fb0d6963f7d28e17f72      openssl dgst (anche i suoi tag
                                                SHA2-256, RIPEMD-160, ...)
  a 352441C2 900150983CD24FB0D6963F7D28E17F72   rhash --sfv
  a  352441c2  900150983cd24fb0d6963f7d28e17f72  rhash, più algoritmi
  MD5-DIR (d) = HEX, MD5-TREE (d) = HEX         kelvane-sum --directory
  900150983cd24fb0d6963f7d28e17f72 da solo      un file a.md5 accanto: verifica
                                                a nella stessa cartella
                                                (.sha256 e così via)
  %%%% HASHDEEP-1.0 e le sue colonne            hashdeep
  SHA256 hash of a:, poi il digest              certutil -hashfile (in inglese)
  Algorithm Hash Path, o righe Algorithm :      Get-FileHash
  ciascuna di queste con firma in chiaro        gpg --clearsign (la firma non
                                                viene verificata: gpg --verify)
Digest in maiuscolo o minuscolo. Senza tag, l'algoritmo viene da -a o dalla
lunghezza del digest (40 cifre: SHA-1 o RIPEMD-160; 128: SHA-512); più digest
su una riga stanno nell'ordine di rhash (CRC-32, MD5, SHA-1, RIPEMD-160,
SHA-256, SHA-384, SHA-512), e ognuno viene verificato. Il byte-order mark UTF-8
viene saltato, UTF-16 letto dopo il suo byte-order mark, rifiutato senza. Un
percorso assoluto che non esiste viene cercato accanto al file dei codici, con
la sua parte finale più lunga che vi esiste. Il nome - è lo standard input,
tranne che in un file dei codici letto da esso. Di --quiet, --status e --warn
vale l'ultimo.
Con --unlisted DIR, ogni file sotto DIR che nessuna riga elenca viene
segnalato come NOME: NUOVO (stato di uscita almeno 1): un elenco fatto da -r
verifica così un albero intero, file cambiati, rimossi e aggiunti; ciò che
la visita non può leggere viene segnalato come lo segnala -r (stato di uscita
2), mai come NUOVO. I nomi sono confrontati come li scrive -r, senza le parti
./ e i separatori doppi o finali.

I messaggi sono in italiano quando la lingua dell'utente è l'italiano; gli
script che li leggono impostano LC_ALL=C, o leggono lo stato di uscita.

Stato di uscita:
  0  tutto bene
  1  un digest non corrisponde; un file dei codici senza righe formattate
     correttamente, con una riga non formattata correttamente sotto --strict,
     o di cui nulla è stato verificato sotto --ignore-missing
  2  un errore d'uso, un input che non si è potuto leggere, o un output che
     non si è potuto scrivere; se accadono entrambi vale 2 (coreutils dà 1
     per tutti))"},
    {Text::CheckGroup, "The following options are useful only when verifying checksums:",
     "Le opzioni seguenti sono utili solo quando si verificano i codici di controllo:"},
    {Text::ValueAlgorithm, "ALGORITHM", "ALGORITMO"},
    {Text::ValueText, "TEXT", "TESTO"},
    {Text::ValueDirectory, "DIR", "DIR"},
    {Text::ValueHex, "HEX", "HEX"},
    {Text::ValueNumber, "N", "N"},
    {Text::HelpHelp, "display this help and exit", "mostra questo aiuto ed esce"},
    {Text::HelpVersion, "output version information and exit",
     "mostra le informazioni sulla versione ed esce"},
    {Text::HelpAlgorithm, "use ALGORITHM, or several separated by commas",
     "usa ALGORITMO, o più algoritmi separati da virgole"},
    {Text::HelpTag, "create a BSD-style line: SHA256 (NAME) = HEX",
     "crea una riga in stile BSD: SHA256 (NOME) = HEX"},
    {Text::HelpBinary, "mark lines as binary: HEX *NAME", "segna le righe come binarie: HEX *NOME"},
    {Text::HelpText, "mark lines as text: HEX  NAME (the default)",
     "segna le righe come testo: HEX  NOME (predefinito)"},
    {Text::HelpZero,
     "end each output line with NUL, not newline,\n  and disable file name escaping; with "
     "--check,\n  read records that end with NUL",
     "termina ogni riga di output con NUL, non con\n  il ritorno a capo, e non protegge i nomi "
     "dei\n  file; con --check, legge record che\n  terminano con NUL"},
    {Text::HelpSfv, "write NAME HEX lines as rhash --sfv does\n  (CRC-32 unless -a names others)",
     "scrive righe NOME HEX come rhash --sfv\n  (CRC-32 se -a non ne nomina altri)"},
    {Text::HelpUppercase, "write hex digits in upper case",
     "scrive le cifre esadecimali in maiuscolo"},
    {Text::HelpString, "hash TEXT's UTF-8 bytes", "calcola il digest dei byte UTF-8 di TESTO"},
    {Text::HelpDirectory, "compute one digest of DIR's files",
     "calcola un solo digest dei file di DIR"},
    {Text::HelpRecursive,
     "with --directory, take sub-folders too;\n  without it, list every file of each DIR",
     "con --directory, include le sottocartelle;\n  senza, elenca ogni file di ciascuna DIR"},
    {Text::HelpCheck, "read checksums from the FILEs and check them",
     "legge i codici di controllo dai FILE e li verifica"},
    {Text::HelpCompare, "compare the one digest with HEX:\n  print OK or FAILED",
     "confronta l'unico digest con HEX:\n  stampa OK o NON RIUSCITO"},
    {Text::HelpJobs,
     "set the number of threads that digest at once,\n  lanes and files together (default "
     "the\n  processor count)",
     "imposta il numero di thread che calcolano\n  insieme, corsie e file (predefinito il\n  "
     "numero di processori)"},
    {Text::HelpReaders,
     "set the number of readers of one disk at once,\n  on every disk (default 1 where it spins)",
     "imposta il numero di lettori di un disco alla\n  volta, su ogni disco (predefinito 1 dove\n  "
     "il disco ruota)"},
    {Text::HelpNoProgress, "show no progress line on a terminal",
     "non mostra la riga di avanzamento sul terminale"},
    {Text::HelpIgnoreMissing, "don't fail or report status for missing files",
     "non fallisce né segnala lo stato dei file mancanti"},
    {Text::HelpQuiet, "don't print OK for each successfully verified file",
     "non stampa OK per ogni file verificato con successo"},
    {Text::HelpStatus, "don't output anything, status code shows success",
     "non stampa nulla, lo stato di uscita indica il successo"},
    {Text::HelpStrict, "exit non-zero for improperly formatted checksum lines",
     "esce con stato non zero per righe non formattate\n  correttamente"},
    {Text::HelpWarn, "warn about improperly formatted checksum lines",
     "avvisa delle righe non formattate correttamente"},
    {Text::HelpUnlisted, "report DIR's files that no line lists as NEW",
     "segnala come NUOVO i file di DIR che nessuna\n  riga elenca"},

    {Text::WriteError, "write error: %1", "errore di scrittura: %1"},
    {Text::OutOfMemory, "out of memory", "memoria esaurita"},
    {Text::ThreadNotStarted, "cannot start a thread: %1", "impossibile avviare un thread: %1"},

    {Text::VerdictOk, "OK", "OK"},
    {Text::VerdictFailed, "FAILED", "NON RIUSCITO"},
    {Text::VerdictUnread, "FAILED open or read", "apertura o lettura NON RIUSCITA"},
    {Text::StandardInput, "standard input", "standard input"},
    {Text::Utf16Refused,
     "%1: UTF-16 text without a byte-order mark, which is not read: save the sums file as UTF-8",
     "%1: testo UTF-16 senza byte-order mark, che non viene letto: salvare il file dei codici in "
     "UTF-8"},
    {Text::RecordsEndWithNul, "%1: records end with NUL; use --check -z",
     "%1: i record terminano con NUL; usare --check -z"},
    {Text::NoProperLines, "%1: no properly formatted checksum lines found",
     "%1: nessuna riga del codice di controllo formattata correttamente"},
    {Text::NothingVerified, "%1: no file was verified", "%1: nessun file è stato verificato"},
    {Text::ImproperLine, "%1: %2: improperly formatted checksum line",
     "%1: %2: riga del codice di controllo non formattata correttamente"},
    {Text::LineImproper, "%1 line is improperly formatted", "%1 riga non formattata correttamente"},
    {Text::LinesImproper, "%1 lines are improperly formatted",
     "%1 righe non formattate correttamente"},
    {Text::FileUnread, "%1 listed file could not be read", "%1 file elencato non può essere letto"},
    {Text::FilesUnread, "%1 listed files could not be read",
     "%1 file elencati non possono essere letti"},
    {Text::ChecksumMismatch, "%1 computed checksum did NOT match",
     "%1 codice di controllo calcolato NON corrisponde"},
    {Text::ChecksumsMismatch, "%1 computed checksums did NOT match",
     "%1 codici di controllo calcolati NON corrispondono"},
    {Text::SignatureNotVerified, "%1: the signature was not verified; verify it with: %2",
     "%1: la firma non è stata verificata; per verificarla: %2"},
    {Text::ColumnsNotChecked, "%1: columns of algorithms not offered are not checked: %2",
     "%1: le colonne di algoritmi non offerti non vengono verificate: %2"},

    {Text::NotADirectory, "not a directory", "non è una directory"},
    {Text::CannotList, "cannot list the directory: %1", "impossibile elencare la directory: %1"},
    {Text::DanglingLink, "a link that leads nowhere",
     "un collegamento che non porta da nessuna parte"},
    {Text::NotAFile, "not a regular file on a disk, never read",
     "non è un file regolare su un disco, mai letto"},
    {Text::IsADirectory, "Is a directory", "È una directory"},
    {Text::EndedEarly, "ended before its size at opening",
     "terminato prima della dimensione che aveva all'apertura"},
    {Text::Stopped, "stopped", "interrotto"},

    {Text::ProgressFile, "%1 file", "%1 file"},
    {Text::ProgressFiles, "%1 files", "%1 file"},
    {Text::ProgressLeft, "%1 s left", "mancano %1 s"},

    {Text::VerdictNew, "NEW", "NUOVO"},
    {Text::Warning, "WARNING: %1", "ATTENZIONE: %1"},
    {Text::FileNotListed, "%1 file is not listed", "%1 file non è elencato"},
    {Text::FilesNotListed, "%1 files are not listed", "%1 file non sono elencati"},
};

constexpr bool inOrder() {
    std::size_t i = 0;
    for (const Entry& entry : Table) {
        if (static_cast<std::size_t>(entry.id) != i++)
            return false;
    }
    return i == static_cast<std::size_t>(Text::Count);
}
static_assert(inOrder(), "one entry for each text, in the order of their ids");

Language chosen = Language::English;

} // namespace

void useLanguage(Language language) {
    chosen = language;
}

const char* textIn(Language language, Text id) {
    const Entry& entry = Table[static_cast<std::size_t>(id)];
    return language == Language::Italian ? entry.italian : entry.english;
}

std::string say(Text id, std::initializer_list<std::string_view> values) {
    const std::string_view text = textIn(chosen, id);
    std::string said;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool placeholder =
            text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const auto place =
            placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
        if (place < values.size()) {
            said += values.begin()[place];
            ++i;
        } else {
            said += text[i];
        }
    }
    return said;
}

std::string sayCount(std::size_t count, Text one, Text many) {
    return say(count == 1 ? one : many, {std::to_string(count)});
}

} // namespace kelvane::cli
