import { FetchRequest, JsonRpcProvider, Network, getBigInt, makeError, type JsonRpcError, type JsonRpcPayload } from 'ethers';
import { REQUEST_TIMEOUT_MS } from './endpoints';

function request(url: string): FetchRequest {
  const req = new FetchRequest(url);
  req.timeout = REQUEST_TIMEOUT_MS;
  return req;
}

/**
 * A client that posts each request the moment it is made. The library's client queues every
 * request and posts the queue from a zero-delay timer so that it could batch them; with batching
 * off that timer only adds a turn of the event loop to every call (about a millisecond each, most
 * of the UI's own cost in a data refresh). Answers, errors and debug events are those of the
 * library's client.
 */
class ImmediateJsonRpcProvider extends JsonRpcProvider {
  #nextId = 1;

  override async send(method: string, params: Array<any> | Record<string, any>): Promise<any> {
    if (this.destroyed) return super.send(method, params); // the library's own refusal
    this._start();
    const payload: JsonRpcPayload = { method, params, id: this.#nextId++, jsonrpc: '2.0' };
    void this.emit('debug', { action: 'sendRpcPayload', payload });
    let result;
    try {
      result = await this._send(payload);
    } catch (error) {
      void this.emit('debug', { action: 'receiveRpcError', error });
      throw error;
    }
    void this.emit('debug', { action: 'receiveRpcResult', result });
    if (this.destroyed) {
      throw makeError('provider destroyed; cancelled request', 'UNSUPPORTED_OPERATION', { operation: method });
    }
    const response = result.find((r) => r.id === payload.id);
    if (response === undefined) {
      throw makeError('missing response for request', 'BAD_DATA', { value: result, info: { payload } });
    }
    if ('error' in response) throw this.getRpcError(payload, response as JsonRpcError);
    return response.result;
  }
}

/**
 * A fresh JSON-RPC client for one endpoint, on the chain id that the node reports.
 *
 * The client is built with that id as a static network: a client that has to detect its network
 * retries the detection every second for ever while the node is down, so an unreachable node
 * would hang the caller instead of failing. Asking eth_chainId once here fails fast instead.
 * The request cache is off so that an approve followed by the main call reads the new nonce.
 * The caller destroys the client when its operation ends.
 */
export async function connect(url: string): Promise<JsonRpcProvider> {
  const options = { batchMaxCount: 1, cacheTimeout: -1 } as const;
  const probe = new ImmediateJsonRpcProvider(request(url), undefined, { ...options, staticNetwork: new Network('probe', 0n) });
  let chainId: bigint;
  try {
    chainId = getBigInt(await probe.send('eth_chainId', []));
  } finally {
    probe.destroy();
  }
  return new ImmediateJsonRpcProvider(request(url), undefined, { ...options, staticNetwork: Network.from(chainId) });
}
