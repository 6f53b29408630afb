/** The header's form of an address: first 10 characters, "...", then from position 34 on. */
export function shortAddress(address: string): string {
  if (address === '') return 'Not derived';
  return address.slice(0, 10) + '...' + address.slice(34);
}
