// The one way to start the data refresh: onboarding, Sync and every operation that succeeded
// call startRefresh() and go on without waiting for it. The refresh and the chain library it
// needs load with their first use, so the start-up page carries neither.

/** Starts the data refresh for the address; an empty address does nothing. */
export function startRefresh(address: string): void {
  if (address === '') return;
  import('./dataRefresh').then(
    ({ dataRefresh }) => dataRefresh(address),
    (error) => console.error('Data refresh could not load:', error),
  );
}
