import { get } from 'svelte/store';
import { isLocked, lock } from '../../state/lockStore';
import { closeSidebar } from '../../state/outputHandlerStore';
import { isScreenLocked } from '../../state/screenLockStore';

/**
 * The lock item's press: nothing while an outside instance holds the screen, the unlock dialog while
 * locked (the menu stays open behind it), else a lock request, closing the menu once it is sent.
 */
export async function pressLockItem(openUnlockDialog: () => void): Promise<void> {
  if (get(isScreenLocked)) return;
  if (get(isLocked)) {
    openUnlockDialog();
    return;
  }
  try {
    await lock();
  } catch {
    return; // lock() has logged it; the menu stays open
  }
  closeSidebar();
}
