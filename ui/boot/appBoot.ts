import { isHostEnvironment } from '../link/hostBridge';
import { createHostKeyHandler } from '../link/hostKeys';
import { BootSequence } from './bootSequence';
import { StoreFactory } from './storeFactory';
import { STORE_SERVICES } from './storeServices';

/** Where the UI runs: inside the host or in an ordinary browser, and from which address. */
export function describeHostEnvironment(): [string, string] {
  const inHost = isHostEnvironment();
  return [
    `[startup] host environment: ${inHost ? 'host bridge present' : 'no host bridge (ordinary browser)'}`,
    `[startup] location: ${window.location.href} | user agent: ${navigator.userAgent}`
  ];
}

/** The boot of the page: the one store factory with all services, the window's key shortcuts. */
export function createAppBoot(): BootSequence {
  return new BootSequence({
    storeFactory: new StoreFactory(STORE_SERVICES),
    keyHandler: createHostKeyHandler(),
    keyTarget: window,
    describeEnvironment: describeHostEnvironment
  });
}
