/*
 * Maps each failure kind to a fixed German sentence for the operator. The technical detail in
 * Failure is not used here, so nothing of it reaches these texts.
 */
#include "updater/failure.hpp"

namespace quorin::updater {

// Returns string literals, which live as long as the program: the caller neither frees nor copies
// them.
const char* operatorText(FailureKind kind) noexcept {
    // Has no default case, so compilers that check enum switches can warn when a new kind lacks a
    // text.
    switch (kind) {
        case FailureKind::Unreachable:
            return "Die Update-Informationen konnten nicht geladen werden. Bitte die Netzwerkverbindung prüfen.";
        case FailureKind::UntrustedManifest:
            return "Der Update-Server ist nicht vertrauenswürdig: Seine Update-Informationen sind nicht gültig "
                   "signiert.";
        // Kept apart from the signature text above, because here the signature has run out rather
        // than being missing or wrong.
        case FailureKind::ExpiredManifest:
            return "Der Update-Server ist nicht aktuell: Seine Update-Informationen sind abgelaufen.";
        case FailureKind::BadManifest: return "Die Update-Informationen des Servers sind ungültig.";
        // Asks for a new search, not a retry, since the host no longer holds the handle the page
        // named.
        case FailureKind::Gone: return "Dieses Update ist nicht mehr verfügbar. Bitte erneut nach Updates suchen.";
        case FailureKind::Download:
            return "Das Update konnte nicht heruntergeladen werden. Bitte die Netzwerkverbindung prüfen und "
                   "erneut versuchen.";
        case FailureKind::TooSlow: return "Der Download des Updates war zu langsam und wurde abgebrochen.";
        // One text for both directions, a package that is too short and one that is too long.
        case FailureKind::WrongSize: return "Das Update-Paket ist unvollständig oder zu groß und wurde verworfen.";
        case FailureKind::BadSignature: return "Das Update-Paket ist nicht gültig signiert und wurde verworfen.";
        case FailureKind::WrongVersion:
            return "Das Update-Paket ist nicht für die angebotene Version signiert und wurde verworfen.";
        case FailureKind::WrongMachine:
            return "Das Update-Paket ist für einen anderen Gerätetyp gebaut und wurde nicht installiert.";
        case FailureKind::NoSpace:
            return "Auf dem Terminal ist nicht genug Speicherplatz für das Update frei.";
        case FailureKind::CannotWrite: return "Das Update konnte auf dem Terminal nicht gespeichert werden.";
        case FailureKind::Cancelled: return "Das Update wurde abgebrochen.";
        case FailureKind::NotReplaceable:
            return "Dieses Terminal kann sich nicht selbst aktualisieren: Es läuft nicht aus einem Programmabbild.";
        case FailureKind::Busy: return "Ein Update wird bereits installiert.";
        case FailureKind::Setup: return "Die Update-Funktion dieses Terminals ist nicht eingerichtet.";
    }
    // Reached only by a value outside the enumerators, which a cast can produce; without it the
    // function would end with no return value.
    return "Das Update ist fehlgeschlagen.";
}

}  // namespace quorin::updater
