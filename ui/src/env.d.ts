/// <reference types="vite/client" />

interface TalvexProfile {
  version: string;
  chain: { rpcEndpoints: string[]; bscRpc: string; chainId: number; bscChainId: number };
  contracts: Record<string, string>;
  services: { faucet: string; claims: string };
  update: { endpoints: string[]; platform: string };
}

declare const __TALVEX_PROFILE__: TalvexProfile;

interface WebView2Channel {
  postMessage(message: string): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

interface Window {
  webkit?: { messageHandlers?: { talvex?: { postMessage(message: string): Promise<unknown> } } };
  chrome?: { webview?: WebView2Channel };
}
