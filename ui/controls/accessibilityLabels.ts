/** Fixed English accessible names and image alternative texts, grouped by the view that uses them; never replaced by backend texts. */

export const STATUS_BAR_LABELS = {
  LOCK_ALT: 'Lock',
  WIFI_ALT: 'WiFi',
  ERROR_LOG_ALT: 'Error Log',
  UNLOCK_ARIA_LABEL: 'Unlock'
} as const;

export const SIDEBAR_LABELS = {
  CLOSE_ALT: 'Close Sidebar',
  BADGE_ALT: 'badge'
} as const;

export const HEADER_LABELS = {
  LOGO_ALT: 'QUORIN AI Logo',
  MENU_ALT: 'Menu Icon',
  TOGGLE_SIDEBAR_ARIA: 'Toggle sidebar',
  TOGGLE_METADATA_ARIA: 'Open metadata',
  TOGGLE_OVERLAYS_ARIA: 'Toggle result overlays'
} as const;

export const MODAL_LABELS = {
  CLOSE_ARIA_LABEL: 'Close',
  CLOSE_ALT: 'Close'
} as const;

export const STATION_STATUS_LABELS = {
  ARIA_LABEL: 'Station status',
  RESET_BUTTON_ARIA: 'Reset loop cycle'
} as const;

export const KEYBOARD_LABELS = {
  CLOSE_ARIA_LABEL: 'Close keyboard'
} as const;
