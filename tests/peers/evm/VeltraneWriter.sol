// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

interface IMintable {
    function mint(address to, uint256 amount) external;
}

// The network's writer contract as the explorer calls it: mintToken and
// execute, for its owner and the operators the owner names. The explorer
// opens its calls with fixed four-byte prefixes of its own, not with these
// functions' selectors; the fallback answers those prefixes with the same
// arguments.
contract VeltraneWriter {
    bytes4 private constant MINT_PREFIX = 0x9cff1ade;
    bytes4 private constant EXECUTE_PREFIX = 0xa5f7c148;

    address public immutable owner;
    mapping(address => bool) public operators;

    event Minted(address indexed token, address indexed to, uint256 amount);
    event Executed(address indexed target, uint256 value, bytes data);

    constructor() {
        owner = msg.sender;
    }

    modifier onlyOperator() {
        require(msg.sender == owner || operators[msg.sender], "writer: not an operator");
        _;
    }

    function setOperator(address operator, bool allowed) external {
        require(msg.sender == owner, "writer: not the owner");
        operators[operator] = allowed;
    }

    function mintToken(address token, address to, uint256 amount) public onlyOperator {
        IMintable(token).mint(to, amount);
        emit Minted(token, to, amount);
    }

    function execute(address target, uint256 value, bytes memory data) public onlyOperator returns (bytes memory) {
        (bool ok, bytes memory answer) = target.call{value: value}(data);
        if (!ok) {
            assembly {
                revert(add(answer, 32), mload(answer))
            }
        }
        emit Executed(target, value, data);
        return answer;
    }

    receive() external payable {}

    fallback(bytes calldata input) external payable returns (bytes memory) {
        require(input.length >= 4, "writer: unknown call");
        bytes4 prefix = bytes4(input[:4]);
        if (prefix == MINT_PREFIX) {
            (address token, address to, uint256 amount) = abi.decode(input[4:], (address, address, uint256));
            mintToken(token, to, amount);
            return "";
        }
        if (prefix == EXECUTE_PREFIX) {
            (address target, uint256 value, bytes memory data) = abi.decode(input[4:], (address, uint256, bytes));
            return execute(target, value, data);
        }
        revert("writer: unknown call");
    }
}
