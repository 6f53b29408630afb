// Stands in for the chain library's ENS name normaliser (see vite.config.ts). The chain has no
// name service: an address is "0x" and 40 hex digits, anything else is refused. The library
// normalises a name only on its way to an ENS registry, which none of the UI's networks has (it
// fails with "network does not support ENS" before that point), so this is never reached in
// the page; if it ever is, the name is refused with a clear error.
export function ens_normalize(name: string): string {
  void name;
  throw new Error('ENS names are not supported on this chain');
}
