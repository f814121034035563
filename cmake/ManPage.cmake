# Completes one manual page at install time and compresses it:
#   cmake -DPAGE=<page.1.in> -DOUTPUT=<page.1> -DKEYS=<keys.roff> -DVERSION=<version>
#         -DDATE=<month year> -DDATADIR=<prefix>/share -P ManPage.cmake
# fills in @VERSION@, @DATE@, @DATADIR@ and @KEYS@ (the KEYS section's entries), and writes
# OUTPUT and OUTPUT.gz (gzip -9n, so that the same input gives the same bytes).
file(READ ${KEYS} KEYS)
string(STRIP "${KEYS}" KEYS)
configure_file(${PAGE} ${OUTPUT} @ONLY)
execute_process(COMMAND gzip -9nf ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
